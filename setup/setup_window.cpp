// Setup entry, single-instance guard, window class, dialog and message loop.
#include "product_lock.h"
#include "setup.h"

#include <commctrl.h>
#include <objbase.h>

#include "paths.h"
#include "running_programs.h"
#include "resources.h"
#include "setup_description.h"

char Caption[256];
HINSTANCE SetupInstance;
HWND SetupDialog;

// From the first progress shown until the dialog goes: the sequence runs
// inside the dialog's own OK command, so the dialog must not act again or go.
static BOOL Installing;

HWND FindOpenSetup()
{
    char program[PathSize];
    ZeroMemory(program, sizeof program);
    wsprintfA(Caption, "%s Setup", ProductName());
    HWND window = FindWindowA("Setup", Caption);
    // Only this very program's dialog: any user's program can make a window
    // of this class and title. (Another copy of it waits for the lock.)
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    GetModuleFileNameA(NULL, program, sizeof program);
    return window != NULL && IsProcessOfProgram(process, program) ? window : NULL;
}

int InitSetupInstance(HINSTANCE instance)
{
    // Another setup of the same product is open: show it instead of starting twice.
    HWND other = FindOpenSetup();
    if (other != NULL) {
        ShowWindow(other, SW_SHOW);
        SetForegroundWindow(other);
        return 0;
    }

    WNDCLASSA windowClass;
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = SetupWindowProc;
    windowClass.cbClsExtra = 0;
    // A class that the dialog manager uses must reserve the dialog's window bytes.
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(SetupIconId));
    windowClass.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = "Setup";
    return (WORD)RegisterClassA(&windowClass);
}

int CreateSetupDialog(HINSTANCE instance, int showCommand)
{
    SetupInstance = instance;
    InitCommonControls();
    // The template names class "Setup", so SetupWindowProc is the window procedure.
    // (The same procedure serves as the dialog procedure; the types differ
    // only in the declared return type, both pointer-sized integers.)
    SetupDialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(SetupDialogId), NULL,
                                     (DLGPROC)(void*)SetupWindowProc, 0);
    if (SetupDialog == NULL)
        return 0;
    // The dialog answers between blocks of a large file too.
    BetweenBlocks = PumpMessages;
    // The shortcuts made during the install need COM on this thread.
    CoInitialize(NULL);
    ProposeDefaultLocations();
    ShowWindow(SetupDialog, showCommand);
    UpdateWindow(SetupDialog);
    return 1;
}

// Hands message to the dialog's keyboard handling, or else to its window.
static void DispatchToDialog(MSG* message)
{
    if (!IsDialogMessageA(SetupDialog, message)) {
        TranslateMessage(message);
        DispatchMessageA(message);
    }
}

// When PumpMessages last looked into the queue.
static DWORD PumpedAt;

void PumpMessages()
{
    // At most every 20 ms: a look into the queue costs a round trip to the
    // window system, more than installing a small file.
    DWORD now = GetTickCount();
    if (now - PumpedAt < 20)
        return;
    PumpedAt = now;
    MSG message;
    while (Installing && PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
        DispatchToDialog(&message);
}

static void ShowWaitCursor()
{
    SetCursor(LoadCursorA(NULL, (LPCSTR)IDC_WAIT));
}

void ShowProgress(int done, int total, const char* fileName)
{
    // Shown at most every 50 ms, and at the last file: painting every name
    // of a product of thousands of small files would slow its install down.
    static DWORD shownAt;
    DWORD now = GetTickCount();
    if (SetupDialog != NULL && (done == total || now - shownAt >= 50)) {
        shownAt = now;
        Installing = TRUE;
        for (int id = IDOK; id <= IDCANCEL; id++)
            EnableWindow(GetDlgItem(SetupDialog, id), FALSE);
        ShowWaitCursor();
        // An installed name fits a path with the install folder.
        char status[PathSize + 48];
        ZeroMemory(status, sizeof status);
        wsprintfA(status, Message(ProgressMessage), fileName, done, total);
        SetDlgItemTextA(SetupDialog, GreetingTextId, status);
        // The last file's name is answered for at once: what follows it
        // may end before the next look.
        if (done == total)
            PumpedAt = now - 20;
    }
    PumpMessages();
}

LRESULT CALLBACK SetupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        char greeting[256];
        ZeroMemory(greeting, sizeof greeting);
        wsprintfA(greeting, Message(GreetingMessage), ProductName());
        SetDlgItemTextA(window, GreetingTextId, greeting);
        SetWindowTextA(window, Caption);
        return TRUE;  // focus goes to the first tab stop, the edit box
    }
    case WM_SETCURSOR:
        if (!Installing)
            break;
        ShowWaitCursor();
        return TRUE;
    case WM_CLOSE:           // the close box and Alt+F4 as well
    case WM_QUERYENDSESSION: // FALSE: a half-made install is worse than a late logoff
        if (Installing)
            return 0;
        break;
    case WM_COMMAND:
        // A second OK, Cancel and Escape wait for the install to end.
        if (Installing)
            return 0;
        // Only the id counts: any notification from OK or Cancel acts.
        switch (LOWORD(wParam)) {
        case IDOK:
            return RunInstall(window);
        case IDCANCEL:
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_DESTROY:
        Installing = FALSE;
        CoUninitialize();
        PostQuitMessage(SetupExitCode);
        return 0;
    }
    // Not DefDlgProcA: WM_CLOSE must reach the default window procedure,
    // which destroys the window.
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunSetup(HINSTANCE instance, int showCommand)
{
    if (!InitSetupInstance(instance))
        return 0;
    // Without the lock the user chose Cancel while another run held it.
    if (LockProduct(Caption, FALSE) == NULL)
        return ExitCancelled;
    // Until an install ends otherwise, the dialog's end is the user's Cancel.
    SetupExitCode = ExitCancelled;
    // Found out before anything changes: without LZ32 nothing can be installed.
    if (!LoadExpansionLibrary()) {
        MessageBoxA(NULL, Message(NoExpansionMessage), Caption, MB_OK | MB_ICONERROR);
        return 1;
    }
    if (!CreateSetupDialog(instance, showCommand))
        return ExitCannotRun;

    MSG message;
    ZeroMemory(&message, sizeof message);
    while (GetMessageA(&message, NULL, 0, 0))
        DispatchToDialog(&message);
    return (int)message.wParam;
}
