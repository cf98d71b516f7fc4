// GoogleTest hands every failure to OutputDebugStringA too, which raises an
// exception for a debugger to catch. Under qemu (the 32-bit tree, where the
// kernel refuses 32-bit programs), an exception in a process of more than
// one thread can leave the thread with another thread's TEB: qemu keeps one
// descriptor table for all threads, and Wine reloads %fs from it when it
// resumes after the exception. The program then dies in what looks like a
// second thread, and a failing test ends as a crash with its messages cut
// off. There is no debugger in the tests' prefixes, and the messages are on
// standard output already: the test programs' import of OutputDebugStringA
// points here, and nothing is raised.
//
// Compiled into each test program itself (test_support's interface sources),
// so that it is linked before the import libraries are searched.
#include <windows.h>

namespace {

void WINAPI ToNoDebugger(LPCSTR) {}

}  // namespace

#ifdef _WIN64
extern "C" void(WINAPI* const importedOutputDebugStringA)(LPCSTR) __asm__("__imp_OutputDebugStringA");
extern "C" void(WINAPI* const importedOutputDebugStringA)(LPCSTR) = ToNoDebugger;
#else
extern "C" void(WINAPI* const importedOutputDebugStringA)(LPCSTR) __asm__("__imp__OutputDebugStringA@4");
extern "C" void(WINAPI* const importedOutputDebugStringA)(LPCSTR) = ToNoDebugger;
#endif
