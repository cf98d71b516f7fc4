// Loading the programs' libraries from the system folder, and their functions.
#include "system_imports.h"

#include "security.h"

// The hash of a name as it runs; ImportHash at compile time.
static DWORD NameHash(const char* name)
{
    DWORD hash = 2166136261u;
    while (*name != '\0')
        hash = (hash ^ (BYTE)*name++) * 16777619u;
    return hash;
}

// Fills each empty slot of the count hashes from the names that module
// exports: through GetProcAddress, which follows a name forwarded to
// another library.
static void FindExports(HMODULE module, const DWORD* hashes, void** slots, int count)
{
    BYTE* base = (BYTE*)module;
    const IMAGE_NT_HEADERS* headers = (const IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_EXPORT_DIRECTORY* exports = (const IMAGE_EXPORT_DIRECTORY*)(
        base + headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
    const DWORD* names = (const DWORD*)(base + exports->AddressOfNames);
    for (DWORD n = 0; n < exports->NumberOfNames; n++) {
        const char* name = (const char*)(base + names[n]);
        DWORD hash = NameHash(name);
        for (int i = 0; i < count; i++)
            if (hashes[i] == hash && slots[i] == NULL)
                slots[i] = (void*)GetProcAddress(module, name);
    }
}

BOOL LoadSystemImports()
{
    const DWORD* hashes = SystemImportHashes + 1;
    void** slots = SystemImportSlots;
    for (const char* library = SystemLibraryNames; *library != '\0'; library += lstrlenA(library) + 1) {
        HMODULE module = LoadSystemLibrary(library);
        if (module == NULL)
            return FALSE;
        int count = 0;
        while (hashes[count] != 0)
            count++;
        FindExports(module, hashes, slots, count);
        for (int i = 0; i < count; i++)
            if (slots[i] == NULL)
                return FALSE;
        hashes += count + 1;
        slots += count;
    }
    return TRUE;
}
