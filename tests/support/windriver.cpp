/*
 * Drives the programs under test from outside: it starts them, waits for them or ends them, and
 * finds and works their windows. A Process holds a handle that WaitExit and Kill close and reset
 * to null, so calling either again on the same Process just returns. Window searches enumerate
 * every top-level window on each call, and WaitForWindow polls that search every 50 ms until it
 * finds a visible match or the timeout passes. Text is read and written with SendMessageTimeout,
 * so a hung window cannot stall a test.
 */
#include "windriver.h"

namespace driver {

// Starts the program (null: the command line's first word names it).
static Process Launch(const char* program, const std::string& commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // CreateProcessA may write into the command line, so it is given a writable, zero-terminated
    // copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    Process process;
    if (CreateProcessA(program, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info)) {
        // The thread handle is not needed and is closed at once. A failed start leaves handle null
        // and id 0.
        CloseHandle(info.hThread);
        process.handle = info.hProcess;
        process.id = info.dwProcessId;
    }
    return process;
}

Process StartCommandLine(const std::string& commandLine)
{
    return Launch(NULL, commandLine);
}

Process Start(const std::string& exe, const std::string& args)
{
    std::string line = "\"" + exe + "\"";
    if (!args.empty())
        line += " " + args;
    return StartCommandLine(line);
}

Process StartFrom(const std::string& program, const std::string& path)
{
    // Clears read-only on an existing target so the copy can overwrite it.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileA(program.c_str(), path.c_str(), FALSE))
        return Process();
    // By the application's name: a name without ".exe" is not searched for.
    return Launch(path.c_str(), "\"" + path + "\"");
}

DWORD WaitExit(Process& process, DWORD timeout)
{
    // A null handle and a timeout both give STILL_ACTIVE, so that code does not prove the process
    // is running. After a timeout the handle stays open, so the wait can be repeated.
    if (process.handle == NULL)
        return STILL_ACTIVE;
    if (WaitForSingleObject(process.handle, timeout) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.handle, &code);
    CloseHandle(process.handle);
    process.handle = NULL;
    return code;
}

Process OwnerOf(HWND window)
{
    Process owner;
    GetWindowThreadProcessId(window, &owner.id);
    // The handle is null when the process cannot be opened; id is filled in either way.
    owner.handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, owner.id);
    return owner;
}

void Kill(Process& process)
{
    if (process.handle == NULL)
        return;
    // The process ends with exit code 99, and the wait up to kWait lets it finish before the
    // handle is closed.
    TerminateProcess(process.handle, 99);
    WaitForSingleObject(process.handle, kWait);
    CloseHandle(process.handle);
    process.handle = NULL;
}

std::string ClassOf(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string Text(HWND window)
{
    char text[1024] = {};
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG,
                        kWait, NULL);
    return text;
}

namespace {

struct Search {
    const char* className;
    const char* title;
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM param)
{
    Search* search = (Search*)param;
    // A null className or title matches any window, and a processId of 0 matches every owner.
    if (search->className && ClassOf(window) != search->className)
        return TRUE;
    if (search->title && Text(window) != search->title)
        return TRUE;
    if (search->processId) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search->processId)
            return TRUE;
    }
    search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> Find(const char* className, const char* title, DWORD processId)
{
    Search search = {className, title, processId, {}};
    EnumWindows(Collect, (LPARAM)&search);
    return search.found;
}

}  // namespace

std::vector<HWND> FindWindows(const char* className, const char* title, DWORD processId)
{
    return Find(className, title, processId);
}

HWND WaitForWindow(const char* className, const char* title, DWORD processId, DWORD timeout)
{
    DWORD start = GetTickCount();
    for (;;) {
        std::vector<HWND> found = Find(className, title, processId);
        for (HWND window : found)
            if (IsWindowVisible(window))
                return window;
        if (GetTickCount() - start > timeout)
            return NULL;
        Sleep(50);
    }
}

bool WaitGone(HWND window, DWORD timeout)
{
    DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - start > timeout)
            return false;
        Sleep(50);
    }
    return true;
}

std::string ItemText(HWND dialog, int id)
{
    return Text(GetDlgItem(dialog, id));
}

void SetItemText(HWND dialog, int id, const std::string& text)
{
    SendMessageTimeoutA(GetDlgItem(dialog, id), WM_SETTEXT, 0, (LPARAM)text.c_str(),
                        SMTO_ABORTIFHUNG, kWait, NULL);
}

namespace {

BOOL CALLBACK CollectChild(HWND window, LPARAM param)
{
    std::vector<Child>* children = (std::vector<Child>*)param;
    // The control id is read through GWLP_ID and narrowed to int.
    children->push_back({window, ClassOf(window), (int)GetWindowLongPtrA(window, GWLP_ID),
                         Text(window)});
    return TRUE;
}

}  // namespace

std::vector<Child> Children(HWND parent)
{
    std::vector<Child> children;
    EnumChildWindows(parent, CollectChild, (LPARAM)&children);
    return children;
}

void Command(HWND window, int id, int code)
{
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, code), 0);
}

void CloseBox(HWND window)
{
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

HWND OkWithFolder(HWND dialog, const std::string& folder, const char* caption, DWORD processId)
{
    SetItemText(dialog, 1007, folder);
    // The command is posted, not sent, so this returns at once and then waits for a message box
    // with the given caption from processId.
    Command(dialog, IDOK);
    return WaitForMessageBox(caption, processId);
}

HWND WaitForMessageBox(const char* caption, DWORD processId, DWORD timeout)
{
    // "#32770" is the system dialog class, which message boxes use.
    return WaitForWindow("#32770", caption, processId, timeout);
}

std::string MessageBoxText(HWND box)
{
    // The message is the one static control that holds text.
    for (const Child& child : Children(box))
        if (_stricmp(child.className.c_str(), "Static") == 0 && !child.text.empty())
            return child.text;
    return "";
}

}  // namespace driver
