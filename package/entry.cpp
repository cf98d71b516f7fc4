// The entry point of both programs, in place of the C runtime's: it hands
// WinMain what that would, and ends the process with WinMain's result.
#include "startup.h"
#include "system_imports.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int showCommand);

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFunction)(DWORD);

extern "C" __attribute__((force_align_arg_pointer, used, externally_visible)) void WinMainCRTStartup()
{
    // Libraries loaded from here on, ours and the system's own, come from the
    // system folder only: never from beside the program (a Downloads folder,
    // the temporary folder) nor from the current folder. Where the call is
    // missing (Windows 7 without its update), at least not the current folder.
    SetDefaultDllDirectoriesFunction setDirectories = (SetDefaultDllDirectoriesFunction)(void*)GetProcAddress(
        GetModuleHandleA("kernel32"), "SetDefaultDllDirectories");
    if (!setDirectories || !setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryA("");
    // Only now every library beyond KERNEL32, and what each loads in turn.
    // Without one the program cannot run: it ends before anything changes.
    if (!LoadSystemImports())
        ExitProcess(1);

    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    const char* arguments = CommandLineArguments(GetCommandLineA());
    ExitProcess(WinMain(GetModuleHandleA(NULL), NULL, (LPSTR)arguments, show));
}
