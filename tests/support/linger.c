/* A program that only waits, without a window: copied over a product's main
   file and started from there, it is the product running as the installer
   sees it, by the file its process runs. */
#include <windows.h>

int main(void)
{
    Sleep(600000);
    return 0;
}
