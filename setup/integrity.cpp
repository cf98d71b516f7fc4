// Whether the setup program's own file is as the build made it. The build
// seals it (tools/peheaders --seal): the SHA-256 of the whole file but what
// Authenticode signing changes (the header checksum, the certificate table's
// entry, the certificate table at the end) and the seal itself, kept in the
// DOS header's reserved fields. A download cut short, a byte changed on the
// way, bytes appended: the seal does not match, and nothing is installed.
// LZ32 expands whatever it is given.
#include "log_digest.h"
#include "paths.h"
#include "setup.h"

enum { SealField = 0x1C, SealSize = 32 };

extern "C" IMAGE_DOS_HEADER __ImageBase;

BOOL IsFileSealed(const BYTE* file, DWORD size, void*)
{
    // Where the fields lie, from the headers that the loader mapped from
    // this very file: they are the file's first bytes, and hashed as such.
    const BYTE* image = (const BYTE*)&__ImageBase;
    const IMAGE_OPTIONAL_HEADER* optional = &((const IMAGE_NT_HEADERS*)(image + __ImageBase.e_lfanew))->OptionalHeader;
    const IMAGE_DATA_DIRECTORY* certificates = &optional->DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY];
    DWORD checksum = (DWORD)((const BYTE*)&optional->CheckSum - image);
    DWORD entry = (DWORD)((const BYTE*)certificates - image);
    // A signed file ends with its certificate table.
    DWORD end = certificates->VirtualAddress;
    if (end == 0)
        end = size;
    else if (end > size || size - end != certificates->Size)
        return FALSE;
    if (end < entry + 8)
        return FALSE;
    DWORD parts[] = {0, SealField, SealField + SealSize, checksum, checksum + 4, entry, entry + 8, end};
    BYTE digest[SealSize];
    if (!Sha256Parts(file, parts, 4, digest))
        return FALSE;
    for (int i = 0; i < SealSize; i++)
        if (digest[i] != file[SealField + i])
            return FALSE;
    return TRUE;
}

BOOL IsSetupIntact()
{
    // By its wide name: a Downloads folder may hold letters of no ANSI code page.
    // Terminated when it fits, which the length tells.
    WCHAR path[PathSize];
    DWORD length = GetModuleFileNameW(NULL, path, PathSize);
    return length != 0 && length < PathSize &&
           UseFileBytes(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL),
                        IsFileSealed, NULL);
}
