// The entry point of both programs, in place of the C runtime's: it hands
// WinMain what that would, and ends the process with WinMain's result.
#include "startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int showCommand);

extern "C" __attribute__((force_align_arg_pointer)) void WinMainCRTStartup()
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    const char* arguments = CommandLineArguments(GetCommandLineA());
    ExitProcess(WinMain(GetModuleHandleA(NULL), NULL, (LPSTR)arguments, show));
}
