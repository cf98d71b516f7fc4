// Registry keys that must never be removed with all their sub-keys. The key
// is taken apart as the registry reads it: empty parts (doubled, leading or
// trailing backslashes) do not count, nor does letter case.
#include "registry_guard.h"

// The rules look at the first four parts of a key and at how many there are.
enum { PartsLooked = 4 };

// True when the length bytes at text are the name upper (in capitals), as the
// registry compares names. A byte beyond ASCII may be a letter that folds to
// an ASCII one in some code page (the dotless i), so it stands for any letter.
static bool IsName(const char* text, int length, const char* upper)
{
    int i = 0;
    for (; i < length && upper[i] != '\0'; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c >= 'a' && c <= 'z')
            c = (unsigned char)(c - 'a' + 'A');
        if (c != (unsigned char)upper[i] && !(c >= 0x80 && upper[i] >= 'A'))
            return false;
    }
    return i == length && upper[i] == '\0';
}

// Adds a part; beyond the first four only the count grows.
static void AddPart(const char** part, int* size, int* count, const char* text, int length)
{
    if (*count < PartsLooked) {
        part[*count] = text;
        size[*count] = length;
    }
    (*count)++;
}

// Adds "Software\Classes", where HKCR and HKU\<user>_Classes lead.
static void AddClasses(const char** part, int* size, int* count)
{
    AddPart(part, size, count, "SOFTWARE", 8);
    AddPart(part, size, count, "CLASSES", 7);
}

bool IsSharedKey(int root, const char* key)
{
    // HKCC is SYSTEM\CurrentControlSet\Hardware Profiles\Current.
    if (root == RootCurrentConfig)
        return true;
    const char* part[PartsLooked];
    int size[PartsLooked];
    int count = 0;
    if (root == RootClassesRoot)
        AddClasses(part, size, &count);
    bool user = root == RootUsers;
    for (const char* p = key; *p != '\0';) {
        if (*p == '\\') {
            p++;
            continue;
        }
        const char* name = p;
        while (*p != '\0' && *p != '\\')
            p++;
        int length = (int)(p - name);
        // The 32-bit mirror and the policies' copy of a key count as the key.
        if (IsName(name, length, "WOW6432NODE") || IsName(name, length, "POLICIES"))
            continue;
        if (user) {
            // HKU's first part is a user: what follows is that user's HKCU,
            // or with "_Classes" that user's classes.
            user = false;
            if (length >= 8 && IsName(p - 8, 8, "_CLASSES"))
                AddClasses(part, size, &count);
            continue;
        }
        AddPart(part, size, &count, name, length);
    }
    if (user || count < 2)
        return true;
    if (IsName(part[0], size[0], "SOFTWARE")) {
        if (IsName(part[1], size[1], "MICROSOFT"))
            return count <= 4 || (count == 5 && IsName(part[3], size[3], "CURRENTVERSION"));
        if (IsName(part[1], size[1], "CLIENTS"))
            return count <= 3;
        if (!IsName(part[1], size[1], "CLASSES"))
            return false;
        if (count != 3)
            return count == 2;
        // A program's own class is named "Program.Component"; file types
        // (".txt") and the shared keys (CLSID, Interface, *, txtfile) are not.
        for (int i = 1; i < size[2]; i++)
            if (part[2][i] == '.')
                return false;
        return true;
    }
    if (IsName(part[0], size[0], "SYSTEM"))
        return count < 4 || !IsName(part[2], size[2], "SERVICES");
    // Elsewhere (Control Panel\Desktop, AppEvents\Schemes) the second level too.
    return count == 2;
}
