// The owners and access lists that leave a folder to administrators.
#include "folder_trust.h"

#include "paths.h"

// Well-known SIDs, laid out as the platform lays out a SID.
template <int Count>
struct NtSid {
    BYTE revision, count, authority[6];
    DWORD rid[Count];
};
#define NT_AUTHORITY {0, 0, 0, 0, 0, 5}
static const NtSid<1> LocalSystem = {SID_REVISION, 1, NT_AUTHORITY, {SECURITY_LOCAL_SYSTEM_RID}};
static const NtSid<2> Administrators = {SID_REVISION, 2, NT_AUTHORITY,
                                        {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};
static const NtSid<6> TrustedInstaller = {
    SID_REVISION, 6, NT_AUTHORITY,
    {SECURITY_SERVICE_ID_BASE_RID, 956008885, 3418522649, 1831038044, 1853292631, 2271478464}};

// Rights that change a folder or what it holds; the folders above may let
// others add entries (a drive root lets users make folders), not delete or
// replace them.
enum {
    FolderChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL,
    AboveChanges = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL,
};

static BOOL IsTrustedSid(PSID sid, PSID alsoTrusted)
{
    return EqualSid(sid, (PSID)&LocalSystem) || EqualSid(sid, (PSID)&Administrators) ||
           EqualSid(sid, (PSID)&TrustedInstaller) || (alsoTrusted != NULL && EqualSid(sid, alsoTrusted));
}

BOOL IsAdministratorsOnly(PSECURITY_DESCRIPTOR descriptor, FolderPlace place, PSID alsoTrusted)
{
    PSID owner = NULL;
    PACL list = NULL;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == NULL ||
        !IsTrustedSid(owner, alsoTrusted))
        return FALSE;
    // No list at all lets everyone do everything.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || list == NULL)
        return FALSE;
    DWORD changes = place == TheFolder ? FolderChanges : AboveChanges;
    if (place == DriveRootAboveIt)
        changes &= ~DELETE;
    for (DWORD i = 0; i < list->AceCount; i++) {
        ACCESS_ALLOWED_ACE* entry = NULL;
        if (!GetAce(list, i, (void**)&entry))
            return FALSE;
        BYTE type = entry->Header.AceType;
        // Entries for what is made inside it only (CREATOR OWNER's, say)
        // do not apply to the folder; denials only take rights away.
        if ((entry->Header.AceFlags & INHERIT_ONLY_ACE) || type == ACCESS_DENIED_ACE_TYPE ||
            type == ACCESS_DENIED_OBJECT_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_ACE_TYPE ||
            type == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE)
            continue;
        // Any other kind of grant is not read here: refused.
        if (type != ACCESS_ALLOWED_ACE_TYPE)
            return FALSE;
        if ((entry->Mask & changes) && !IsTrustedSid((PSID)&entry->SidStart, alsoTrusted))
            return FALSE;
    }
    return TRUE;
}

// The user this process runs as, where the platform keeps no owners: Wine
// shows every file as owned by the user who runs it, with that user's full
// control, whatever made it. Null on Windows.
static PSID PlatformOwner(BYTE* buffer, DWORD size)
{
    HANDLE token = NULL;
    FARPROC wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version");
    if (wine == NULL || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return NULL;
    BOOL read = GetTokenInformation(token, TokenUser, buffer, size, &size);
    CloseHandle(token);
    return read ? ((TOKEN_USER*)buffer)->User.Sid : NULL;
}

// TRUE when the folder at path (no trailing backslash but a drive root's)
// is missing, or a plain folder that IsAdministratorsOnly.
static BOOL IsTrustedFolder(const char* path, FolderPlace place, PSID alsoTrusted)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // A link is changed by whoever owns the link, whatever it points to.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != FILE_ATTRIBUTE_DIRECTORY)
        return FALSE;
    BYTE descriptor[2048];
    DWORD needed = 0;
    return GetFileSecurityA(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            descriptor, sizeof descriptor, &needed) &&
           IsAdministratorsOnly(descriptor, place, alsoTrusted);
}

BOOL IsFolderChainAdministratorsOnly(const char* folder, char* refused)
{
    BYTE owner[128];
    char path[PathSize];
    ZeroMemory(path, sizeof path);
    ZeroMemory(refused, PathSize);
    PSID alsoTrusted = PlatformOwner(owner, sizeof owner);
    lstrcpynA(path, folder, sizeof path);
    for (BOOL above = FALSE;; above = TRUE) {
        int length = PathLength(path);
        // A drive root keeps its backslash: "C:" names a current folder.
        while (length > 3 && path[length - 1] == '\\')
            path[--length] = '\0';
        FolderPlace place = !above ? TheFolder : length == 3 && path[1] == ':' ? DriveRootAboveIt : AboveIt;
        if (!IsTrustedFolder(path, place, alsoTrusted)) {
            lstrcpyA(refused, path);
            return FALSE;
        }
        // Up to the folder above: cut after the backslash before the last name.
        int cut = length - 1;
        while (cut > 0 && path[cut - 1] != '\\')
            cut--;
        if (cut <= 0)
            return TRUE;
        path[cut] = '\0';
    }
}
