// The driver's runs that report to the test they run in: apart from
// windriver.cpp, which the benchmarks' driver builds without GoogleTest.
#include <gtest/gtest.h>

#include <algorithm>

#include "windriver.h"

namespace driver {

static BOOL CALLBACK AddIfVisible(HWND window, LPARAM list)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

static std::vector<HWND> VisibleTopLevelWindows()
{
    std::vector<HWND> windows;
    EnumWindows(AddIfVisible, reinterpret_cast<LPARAM>(&windows));
    std::sort(windows.begin(), windows.end());
    return windows;
}

// Runs a command line to its end and returns its exit code; every visible
// top-level window that appears meanwhile, of any process (the uninstaller's
// second phase is another process), fails the test, and a message box is
// answered Cancel so that the run ends.
DWORD RunWithoutWindows(const std::string& commandLine)
{
    const std::vector<HWND> before = VisibleTopLevelWindows();
    Process process = StartCommandLine(commandLine);
    EXPECT_NE(nullptr, process.handle) << "not started: " << commandLine;
    std::vector<HWND> reported;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kWait) {
        bool ended = WaitForSingleObject(process.handle, 20) == WAIT_OBJECT_0;
        for (HWND window : VisibleTopLevelWindows()) {
            if (std::binary_search(before.begin(), before.end(), window) ||
                std::find(reported.begin(), reported.end(), window) != reported.end())
                continue;
            reported.push_back(window);
            ADD_FAILURE() << "a window appeared: class " << ClassOf(window) << ", title \""
                          << Text(window) << "\", text \"" << MessageBoxText(window)
                          << "\" (" << commandLine << ")";
            Command(window, IDCANCEL);
            Command(window, IDNO);
        }
        if (ended)
            return WaitExit(process);
    }
    ADD_FAILURE() << "did not end: " << commandLine;
    Kill(process);
    return STILL_ACTIVE;
}

}  // namespace driver
