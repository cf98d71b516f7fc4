// Package resources and their expansion.
#include "resources.h"

#include "paths.h"
#include "security.h"

// The first bytes of every SZDD file, and where its expanded size stands.
static const BYTE SzddSignature[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
enum { SzddSizeOffset = 10, SzddHeaderSize = 14 };

const BYTE* FindPackageResource(const char* typeName, WORD id, DWORD* count)
{
    *count = 0;
    // The platform upper-cases the requested type, as the stored names are.
    HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(id), typeName);
    if (resource == NULL)
        return NULL;
    *count = SizeofResource(NULL, resource);
    HGLOBAL loaded = LoadResource(NULL, resource);
    if (loaded == NULL)
        return NULL;
    return (const BYTE*)LockResource(loaded);
}

// LZ32's functions, found at run time.
typedef INT(WINAPI* LzInitFunction)(INT);
typedef INT(WINAPI* LzReadFunction)(INT, LPSTR, INT);
typedef void(WINAPI* LzCloseFunction)(INT);
static LzInitFunction LzInit;
static LzReadFunction LzRead;
static LzCloseFunction LzClose;

void (*BetweenBlocks)();

// One block of expanded bytes: large enough that the calls between blocks
// cost nothing, small enough that a block takes a few milliseconds.
static char Block[65536];

BOOL LoadExpansionLibrary()
{
    HMODULE lz32 = LoadSystemLibrary("lz32.dll");
    if (lz32 == NULL)
        return FALSE;
    LzInit = (LzInitFunction)(void*)GetProcAddress(lz32, "LZInit");
    LzRead = (LzReadFunction)(void*)GetProcAddress(lz32, "LZRead");
    LzClose = (LzCloseFunction)(void*)GetProcAddress(lz32, "LZClose");
    return LzInit != NULL && LzRead != NULL && LzClose != NULL;
}

// Sets file's position to its start.
static BOOL Rewind(HANDLE file)
{
    return SetFilePointer(file, 0, NULL, FILE_BEGIN) == 0;
}

BOOL RestageResource(HANDLE file, const BYTE* bytes, DWORD count)
{
    DWORD written = 0;
    return bytes != NULL && Rewind(file) && WriteFile(file, bytes, count, &written, NULL) &&
           written == count && SetEndOfFile(file) && Rewind(file);
}

HANDLE StageResource(const BYTE* bytes, DWORD count, const char* folder)
{
    char path[PathSize];
    ZeroMemory(path, sizeof path);
    if (bytes == NULL || GetTempFileNameA(folder, "osf", 0, path) == 0)
        return INVALID_HANDLE_VALUE;
    // Never opened by name again: written, read back and deleted through this handle.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, NULL, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file != INVALID_HANDLE_VALUE && RestageResource(file, bytes, count))
        return file;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    DeleteFileA(path);
    return INVALID_HANDLE_VALUE;
}

BOOL ExpandFile(const char* target, HANDLE source)
{
    // The header says whether this is an SZDD file at all (LZ32 would copy
    // anything else raw) and how large it expands.
    BYTE header[SzddHeaderSize];
    ZeroMemory(header, sizeof header);
    DWORD got = 0;
    BOOL isSzdd = ReadFile(source, header, sizeof header, &got, NULL) && got == sizeof header &&
                  Rewind(source);
    for (int i = 0; i < 8; i++)
        if (header[i] != SzddSignature[i])
            isSzdd = FALSE;
    DWORD promised = header[SzddSizeOffset] | (header[SzddSizeOffset + 1] << 8) |
                     (header[SzddSizeOffset + 2] << 16) | ((DWORD)header[SzddSizeOffset + 3] << 24);

    // Both files are opened here, not through LZ32: its LZOpenFile cannot
    // open a path of 128 characters or more, and where it cannot open one it
    // quietly creates another file. LZInit takes any file handle (an HFILE
    // holds a handle's value on 64-bit Windows too). The target is always a
    // new file: whatever stands at its name, a link above all, is never
    // written through.
    HANDLE targetFile = CreateFileA(target, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    INT expanding = -1;
    // Setup has loaded LZ32 at its start; a caller that has not loads it here.
    BOOL loaded = (LzInit != NULL && LzRead != NULL && LzClose != NULL) || LoadExpansionLibrary();
    if (isSzdd && targetFile != INVALID_HANDLE_VALUE && loaded)
        expanding = LzInit((INT)(INT_PTR)source);
    // Expanded block by block (as LZCopy does), so that the caller can
    // answer its window between blocks of a large file.
    BOOL complete = FALSE;
    DWORD copied = 0;
    if (expanding >= 0) {
        INT got;
        DWORD written = 0;
        while ((got = LzRead(expanding, Block, sizeof Block)) > 0 &&
               WriteFile(targetFile, Block, got, &written, NULL) && written == (DWORD)got) {
            copied += written;
            if (BetweenBlocks != NULL)
                BetweenBlocks();
        }
        complete = got == 0;
        LzClose(expanding);  // closes source too
    } else {
        CloseHandle(source);
    }
    if (targetFile != INVALID_HANDLE_VALUE)
        CloseHandle(targetFile);
    // LZ32 reports a truncated source as the end of a shorter file: only the
    // size the header promises, all of it written, proves it complete.
    return complete && copied == promised;
}
