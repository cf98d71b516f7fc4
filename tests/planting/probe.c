/* Loads the library named on its command line as any program would, by name
   alone, so that the search starts in this program's own folder: the
   planting tests' proof that a planted library of that name does run. */
#include <windows.h>

int main(int argc, char** argv)
{
    return argc == 2 && LoadLibraryA(argv[1]) ? 0 : 1;
}
