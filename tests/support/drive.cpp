// A command-line driver of the real programs, for the scripts that run them
// outside the tests (docs/render, bench/nsis/run). Built with the same window
// driver as the end-to-end tests, so that it presses buttons the way they do.
//   drive install SETUP FOLDER        types FOLDER into the setup dialog, presses
//                                     OK, waits for the end; prints the ms taken
//                                     in all, and from OK to the end
//   drive run COMMAND-LINE [CODE]     starts the command line, waits for the
//                                     end, which must come with exit code CODE
//                                     (default 0); prints the ms taken
//   drive start COMMAND-LINE          starts the command line and leaves it running
//   drive press CLASS TITLE ID        posts the button command ID to the window
//   drive close CLASS TITLE           closes every such window, waits until gone
//   drive wait CLASS TITLE            waits until such a window is visible
// Exits 0 on success, 1 with a message on stderr otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "windriver.h"

namespace {

const int kFolderEdit = 1007;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "drive: %s\n", message.c_str());
    return 1;
}

double Milliseconds(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * (double)(now.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
}

// The first visible top-level window of the class that the process owns, now.
HWND OwnWindow(const char* className, DWORD processId)
{
    for (HWND window : driver::FindWindows(className, nullptr, processId))
        if (IsWindowVisible(window))
            return window;
    return NULL;
}

// Polls more often than the tests' driver: the wait is part of what is timed.
HWND WaitForOwnWindow(const char* className, DWORD processId)
{
    DWORD begin = GetTickCount();
    while (GetTickCount() - begin < driver::kWait) {
        if (HWND window = OwnWindow(className, processId))
            return window;
        Sleep(2);
    }
    return NULL;
}

int Install(const std::string& setup, const std::string& folder)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    driver::Process process = driver::Start(setup);
    if (process.handle == NULL)
        return Fail("cannot start " + setup);
    HWND dialog = WaitForOwnWindow("Setup", process.id);
    if (dialog == NULL) {
        driver::Kill(process);
        return Fail("no setup dialog from " + setup);
    }
    driver::SetItemText(dialog, kFolderEdit, folder);
    LARGE_INTEGER ok;
    QueryPerformanceCounter(&ok);
    driver::Command(dialog, IDOK);
    // A message box on the way means the install did not go through.
    DWORD begin = GetTickCount();
    while (WaitForSingleObject(process.handle, 20) != WAIT_OBJECT_0) {
        if (HWND box = OwnWindow("#32770", process.id)) {
            std::string text = driver::MessageBoxText(box);
            driver::Kill(process);
            return Fail("setup asked: " + text);
        }
        if (GetTickCount() - begin > driver::kWait) {
            driver::Kill(process);
            return Fail("setup did not end");
        }
    }
    double ms = Milliseconds(start);
    double afterOk = Milliseconds(ok);
    DWORD code = driver::WaitExit(process);
    if (code != 0)
        return Fail("setup ended with " + std::to_string(code));
    std::printf("%.1f %.1f\n", ms, afterOk);
    return 0;
}

int Run(const std::string& commandLine, DWORD expected)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    driver::Process process = driver::StartCommandLine(commandLine);
    if (process.handle == NULL)
        return Fail("cannot start " + commandLine);
    if (WaitForSingleObject(process.handle, 120000) != WAIT_OBJECT_0) {
        driver::Kill(process);
        return Fail("did not end: " + commandLine);
    }
    double ms = Milliseconds(start);
    DWORD code = driver::WaitExit(process);
    if (code != expected)
        return Fail(commandLine + " ended with " + std::to_string(code));
    std::printf("%.1f\n", ms);
    return 0;
}

int StartOnly(const std::string& commandLine)
{
    driver::Process process = driver::StartCommandLine(commandLine);
    if (process.handle == NULL)
        return Fail("cannot start " + commandLine);
    CloseHandle(process.handle);
    return 0;
}

int Press(const char* className, const char* title, int id)
{
    HWND window = driver::WaitForWindow(className, title);
    if (window == NULL)
        return Fail(std::string("no window \"") + title + "\"");
    driver::Command(window, id);
    return 0;
}

int Close(const char* className, const char* title)
{
    for (HWND window : driver::FindWindows(className, title)) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        if (!driver::WaitGone(window))
            return Fail(std::string("\"") + title + "\" stays open");
    }
    return 0;
}

int Wait(const char* className, const char* title)
{
    if (driver::WaitForWindow(className, title) == NULL)
        return Fail(std::string("no window \"") + title + "\"");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "install" && argc == 4)
        return Install(argv[2], argv[3]);
    if (command == "run" && (argc == 3 || argc == 4))
        return Run(argv[2], argc == 4 ? (DWORD)std::strtoul(argv[3], nullptr, 10) : 0);
    if (command == "start" && argc == 3)
        return StartOnly(argv[2]);
    if (command == "press" && argc == 5)
        return Press(argv[2], argv[3], std::atoi(argv[4]));
    if (command == "close" && argc == 4)
        return Close(argv[2], argv[3]);
    if (command == "wait" && argc == 4)
        return Wait(argv[2], argv[3]);
    return Fail("usage: drive install SETUP FOLDER | run COMMAND-LINE [CODE] | start COMMAND-LINE | press CLASS TITLE ID | "
                "close CLASS TITLE | wait CLASS TITLE");
}
