// The protected access list of the folders the programs make, and libraries
// from the system folder.
#include "security.h"

#include <aclapi.h>
#include <stddef.h>

#include "kill_point.h"
#include "log_digest.h"
#include "paths.h"

// Well-known SIDs of one or two sub-authorities below NT AUTHORITY, laid out
// as the platform lays out a SID.
struct NtSid1 {
    BYTE revision, count, authority[6];
    DWORD rid[1];
};
struct NtSid2 {
    BYTE revision, count, authority[6];
    DWORD rid[2];
};
struct Ace1 {
    ACE_HEADER header;
    ACCESS_MASK mask;
    NtSid1 sid;
};
struct Ace2 {
    ACE_HEADER header;
    ACCESS_MASK mask;
    NtSid2 sid;
};

// A self-relative descriptor with a DACL and nothing else: a constant, so
// that neither program builds it, allocates or fails to.
struct ProtectedDescriptor {
    SECURITY_DESCRIPTOR_RELATIVE header;
    ACL acl;
    Ace1 system;
    Ace2 administrators;
    Ace2 users;
};

#define NT_AUTHORITY {0, 0, 0, 0, 0, 5}
enum {
    Inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
    ReadAndExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
    AclSize = sizeof(ProtectedDescriptor) - offsetof(ProtectedDescriptor, acl),
};

// Protected: nothing of the parent's list (such as "Users: modify" below
// C:\) is added to it.
static const ProtectedDescriptor Protected = {
    {SECURITY_DESCRIPTOR_REVISION, 0,
     SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED, 0, 0, 0,
     offsetof(ProtectedDescriptor, acl)},
    {ACL_REVISION, 0, AclSize, 3, 0},
    {{ACCESS_ALLOWED_ACE_TYPE, Inherited, sizeof(Ace1)},
     FILE_ALL_ACCESS,
     {SID_REVISION, 1, NT_AUTHORITY, {SECURITY_LOCAL_SYSTEM_RID}}},
    {{ACCESS_ALLOWED_ACE_TYPE, Inherited, sizeof(Ace2)},
     FILE_ALL_ACCESS,
     {SID_REVISION, 2, NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}}},
    {{ACCESS_ALLOWED_ACE_TYPE, Inherited, sizeof(Ace2)},
     ReadAndExecute,
     {SID_REVISION, 2, NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}}},
};
static_assert(sizeof(Ace1) == 20 && sizeof(Ace2) == 24 && AclSize == 76,
              "the descriptor must have the platform's layout");

const SECURITY_ATTRIBUTES ProtectedFolderAttributes = {sizeof(SECURITY_ATTRIBUTES),
                                                       (void*)&Protected, FALSE};

BOOL ProtectFolder(const char* folder)
{
    // The platform carries the list's inheritable entries down, in place of
    // those that what lies below inherited. The owner is set on its own:
    // where it cannot change (on a share, say), the list still does.
    SECURITY_INFORMATION list = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    BOOL set = SetNamedSecurityInfoA((char*)folder, SE_FILE_OBJECT, list, NULL, NULL,
                                     (PACL)&Protected.acl, NULL) == ERROR_SUCCESS;
    // Then the folder's own list once more, exactly: Wine merges the
    // parent's entries into the one above but keeps this one (as its mode).
    set = SetFileSecurityA(folder, DACL_SECURITY_INFORMATION, (PSECURITY_DESCRIPTOR)&Protected) && set;
    SetNamedSecurityInfoA((char*)folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                          (PSID)&Protected.administrators.sid, NULL, NULL, NULL);
    return set;
}

BOOL GetWindowsTempFolder(char* folder)
{
    ZeroMemory(folder, PathSize);
    // The system's Windows folder: on a terminal server GetWindowsDirectory
    // may name a private one of the user's.
    UINT length = GetSystemWindowsDirectoryA(folder, PathSize);
    if (length == 0 || length >= PathSize) {
        folder[0] = '\0';
        return FALSE;
    }
    return JoinPath(folder, folder, "Temp");
}

// RtlGenRandom, the generator behind CryptGenRandom, exported by advapi32
// under this name; called without a provider to acquire.
extern "C" DECLSPEC_IMPORT BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

BOOL MakeRandomName(char* name)
{
    BYTE bytes[RandomNameLength / 2];
    BOOL made = SystemFunction036(bytes, sizeof bytes);
    WriteHex(bytes, made ? sizeof bytes : 0, name);
    return made;
}

BOOL CreateProtectedTempFolder(const char* name, char* folder)
{
    // CreateDirectory fails on any name that exists: never a folder that
    // another program made first, with a list of its choosing. Recorded for
    // the next restart at once after it is made, never before: the record
    // is readable by every user, who could make a folder of that name first
    // and so stop the run.
    if (GetWindowsTempFolder(folder) && JoinPath(folder, folder, name) &&
        CreateDirectoryA(folder, (SECURITY_ATTRIBUTES*)&ProtectedFolderAttributes)) {
        MoveFileExA(folder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        KILL_POINT("temp folder made");
        return TRUE;
    }
    folder[0] = '\0';
    return FALSE;
}

static BOOL IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

BOOL InProtectedTempFolder(const char* path, char* folder)
{
    char temp[PathSize];
    ZeroMemory(folder, PathSize);
    int length = PathLength(path);
    if (!GetWindowsTempFolder(temp) || length >= PathSize)
        return FALSE;
    while (length > 0 && path[--length] != '\\')
        ;
    // "<temp>\<random name>\<file>"
    int start = lstrlenA(temp);
    if (length != start + 1 + RandomNameLength || path[start] != '\\')
        return FALSE;
    lstrcpynA(folder, path, length + 1);
    folder[start] = '\0';
    BOOL inside = lstrcmpiA(folder, temp) == 0;
    folder[start] = '\\';
    for (int i = start + 1; i < length; i++)
        inside &= IsHexDigit(path[i]);
    if (!inside)
        folder[0] = '\0';
    return inside;
}

HMODULE LoadSystemLibrary(const char* name)
{
    HMODULE module = LoadLibraryExA(name, NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows without the search flags (before KB2533623) refuses them
    // outright; the full path names the same file there, and nothing else
    // anywhere.
    if (module == NULL) {
        char path[PathSize];
        ZeroMemory(path, sizeof path);
        UINT length = GetSystemDirectoryA(path, sizeof path);
        if (length != 0 && length < sizeof path && JoinPath(path, path, name))
            module = LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return module;
}
