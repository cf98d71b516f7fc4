// Registry rows that name the product's own keys and values.
#include "registry_ownership.h"

#include "registry_guard.h"

// The rules look at the first eight parts of a key and at how many there are.
enum { PartsLooked = 8 };

struct Parts {
    const char* part[PartsLooked];
    int size[PartsLooked];
    int count;
};

static int Length(const char* text)
{
    int length = 0;
    while (text != 0 && text[length] != '\0')
        length++;
    return length;
}

// True when the length bytes at text are the length bytes at word: letters
// of ASCII in either case, any other byte exactly. Never for an empty text.
static bool Same(const char* text, int length, const char* word, int wordLength)
{
    if (length != wordLength || length == 0)
        return false;
    for (int i = 0; i < length; i++) {
        unsigned char a = (unsigned char)text[i];
        unsigned char b = (unsigned char)word[i];
        if (a >= 'a' && a <= 'z')
            a = (unsigned char)(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = (unsigned char)(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// True when part i is word (a name of Windows' or the product's).
static bool Is(const Parts& parts, int i, const char* word)
{
    return i < parts.count && i < PartsLooked && Same(parts.part[i], parts.size[i], word, Length(word));
}

// The parts of key as the registry reads it: empty ones do not count.
static void Split(const char* key, Parts& parts)
{
    parts.count = 0;
    for (const char* p = key; p != 0 && *p != '\0';) {
        if (*p == '\\') {
            p++;
            continue;
        }
        const char* name = p;
        while (*p != '\0' && *p != '\\')
            p++;
        if (parts.count < PartsLooked) {
            parts.part[parts.count] = name;
            parts.size[parts.count] = (int)(p - name);
        }
        parts.count++;
    }
}

// True for the keys that Windows keeps directly in "Software": a product
// of such a name would name them.
static bool IsWindowsSoftwareKey(const char* name)
{
    static const char* const keys[] = {"Microsoft", "Classes", "Wow6432Node", "Policies", "Clients",
                                       "RegisteredApplications"};
    for (unsigned i = 0; i < sizeof keys / sizeof keys[0]; i++)
        if (Same(name, Length(name), keys[i], Length(keys[i])))
            return true;
    return false;
}

// True when part i is a class of the product's own: "<name>.<something>".
static bool IsProductClass(const Parts& parts, int i, const char* name)
{
    int length = Length(name);
    return i < parts.count && i < PartsLooked && parts.size[i] > length + 1 &&
           Same(parts.part[i], length, name, length) && parts.part[i][length] == '.';
}

// True when value is named as the product or its main file, with or
// without ".exe".
static bool IsProductValueName(const char* value, const ProductNames& names)
{
    int length = Length(value);
    if (Same(value, length, names.name, Length(names.name)))
        return true;
    const char* file = names.mainFile;
    for (const char* p = file; p != 0 && *p != '\0'; p++)
        if (*p == '\\')
            file = p + 1;
    int fileLength = Length(file);
    if (Same(value, length, file, fileLength))
        return true;
    return fileLength > 4 && Same(file + fileLength - 4, 4, ".exe", 4) &&
           Same(value, length, file, fileLength - 4);
}

bool IsProductsOwnRow(int root, const char* key, const char* value, const ProductNames& names)
{
    const char* name = names.name;
    if (Length(name) == 0 || IsWindowsSoftwareKey(name))
        return false;
    Parts parts;
    Split(key, parts);
    if (root == RootClassesRoot)
        return IsProductClass(parts, Is(parts, 0, "Wow6432Node") ? 1 : 0, name);
    if ((root != RootLocalMachine && root != RootCurrentUser) || !Is(parts, 0, "Software"))
        return false;
    int i = Is(parts, 1, "Wow6432Node") ? 2 : 1;
    if (Is(parts, i, name))
        return true;
    const char* publisher = names.publisher;
    if (Length(publisher) > 0 && !IsWindowsSoftwareKey(publisher) && Is(parts, i, publisher) &&
        Is(parts, i + 1, name))
        return true;
    if (Is(parts, i, "Classes"))
        return IsProductClass(parts, i + 1, name);
    if (!Is(parts, i, "Microsoft") || !Is(parts, i + 1, "Windows") || !Is(parts, i + 2, "CurrentVersion"))
        return false;
    if (Is(parts, i + 3, "Uninstall"))
        return Is(parts, i + 4, name);
    // Run and RunOnce are shared: only a value of the product's on them.
    return (Is(parts, i + 3, "Run") || Is(parts, i + 3, "RunOnce")) && parts.count == i + 4 &&
           Length(value) > 0 && IsProductValueName(value, names);
}

int RegistryRootNamed(const char* mnemonic)
{
    static const char* const mnemonics[] = {"HKCR", "HKCU", "HKLM", "HKU", "HKPD", "HKCC", "HDD"};
    for (int i = 0; i < (int)(sizeof mnemonics / sizeof mnemonics[0]); i++)
        if (Same(mnemonic, Length(mnemonic), mnemonics[i], Length(mnemonics[i])))
            return i;
    return -1;
}
