// The test variants' kill points (kill_point.h). Everything it calls is
// found through GetProcAddress: the programs' import lists stay those of
// the shipped programs.
#include "kill_point.h"

#include <windows.h>

typedef DWORD(WINAPI* GetVariable)(LPCSTR, LPSTR, DWORD);
typedef HANDLE(WINAPI* OpenNamedEvent)(DWORD, BOOL, LPCSTR);
typedef BOOL(WINAPI* SignalEvent)(HANDLE);
typedef BOOL(WINAPI* Terminate)(HANDLE, UINT);

// Passages of the step named, so far.
static int Passages;

void KillPoint(const char* step)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    GetVariable getVariable = (GetVariable)(void*)GetProcAddress(kernel, "GetEnvironmentVariableA");
    char wanted[128];
    ZeroMemory(wanted, sizeof wanted);
    DWORD length = getVariable("WRENFIELD_KILL_AT", wanted, sizeof wanted);
    if (length == 0 || length >= sizeof wanted)
        return;
    // "<step>" or "<step>#<n>".
    int at = 1;
    char* mark = wanted;
    while (*mark != '\0' && *mark != '#')
        mark++;
    if (*mark == '#') {
        *mark = '\0';
        at = 0;
        for (const char* digit = mark + 1; *digit >= '0' && *digit <= '9'; digit++)
            at = at * 10 + (*digit - '0');
    }
    if (lstrcmpiA(wanted, step) != 0 || ++Passages != at)
        return;
    OpenNamedEvent openEvent = (OpenNamedEvent)(void*)GetProcAddress(kernel, "OpenEventA");
    SignalEvent setEvent = (SignalEvent)(void*)GetProcAddress(kernel, "SetEvent");
    Terminate terminate = (Terminate)(void*)GetProcAddress(kernel, "TerminateProcess");
    HANDLE reached = openEvent(EVENT_MODIFY_STATE, FALSE, "WrenfieldKillPointReached");
    if (reached != NULL)
        setEvent(reached);
    terminate((HANDLE)-1, 0);
}
