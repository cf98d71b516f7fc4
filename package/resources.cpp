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

DWORD ExpandedSize(const BYTE* bytes)
{
    DWORD size = 0;  // little-endian, as this processor reads it
    CopyMemory(&size, bytes + SzddSizeOffset, sizeof size);
    return size;
}

// LZ32's functions, found at run time.
typedef INT(WINAPI* LzInitFunction)(INT);
typedef INT(WINAPI* LzReadFunction)(INT, LPSTR, INT);
typedef LONG(WINAPI* LzSeekFunction)(INT, LONG, INT);
typedef void(WINAPI* LzCloseFunction)(INT);
static LzInitFunction LzInit;
static LzReadFunction LzRead;
static LzSeekFunction LzSeek;
static LzCloseFunction LzClose;
static BOOL Loaded;  // all four found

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
    LzSeek = (LzSeekFunction)(void*)GetProcAddress(lz32, "LZSeek");
    LzClose = (LzCloseFunction)(void*)GetProcAddress(lz32, "LZClose");
    Loaded = LzInit != NULL && LzRead != NULL && LzSeek != NULL && LzClose != NULL;
    return Loaded;
}

// Sets file's position; TRUE when it is there.
static BOOL Seek(HANDLE file, LONG position)
{
    return SetFilePointer(file, position, NULL, FILE_BEGIN) == (DWORD)position;
}

// TRUE when file's position is at its end.
static BOOL AtEnd(HANDLE file)
{
    return SetFilePointer(file, 0, NULL, FILE_CURRENT) == GetFileSize(file, NULL);
}

BOOL RestageResource(HANDLE file, const BYTE* bytes, DWORD count)
{
    DWORD written = 0;
    // Cut only where the file held a longer one: each cut costs as much as
    // expanding a small file.
    return bytes != NULL && Seek(file, 0) && WriteFile(file, bytes, count, &written, NULL) &&
           written == count && (GetFileSize(file, NULL) == count || SetEndOfFile(file)) &&
           Seek(file, 0);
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

// LZ32's expansion of a source, kept for the next file staged into the same
// source: a new one per file needs a handle of its own (LZClose closes what
// it reads), which costs more than expanding a small file. Zero: none.
static HANDLE KeptSource;
static INT Kept;
// Set once LZ32 has not read the source anew after a rewind: from then on
// to EndExpansion, every file gets an expansion of its own.
static BOOL NoRewind;

static void DropExpansion()
{
    if (KeptSource != NULL)
        LzClose(Kept);  // closes its own handle of the source
    KeptSource = NULL;
}

void EndExpansion()
{
    DropExpansion();
    NoRewind = FALSE;
}

// Expands through LZ32's handle expanding into targetFile; the expanded
// size in copied. TRUE when LZ32 reached the end of its source without an
// error, and every block was written.
static BOOL Copy(INT expanding, HANDLE targetFile, DWORD* copied)
{
    INT got;
    DWORD done = 0;
    *copied = 0;
    while ((got = LzRead(expanding, Block, sizeof Block)) > 0) {
        if (!WriteFile(targetFile, Block, got, &done, NULL) || done != (DWORD)got)
            return FALSE;
        *copied += done;
        if (BetweenBlocks != NULL)
            BetweenBlocks();
    }
    return got == 0;
}

BOOL ExpandFile(const char* target, HANDLE source)
{
    // The header says whether this is an SZDD file at all (LZ32 would copy
    // anything else raw) and how large it expands.
    BYTE header[SzddHeaderSize];
    ZeroMemory(header, sizeof header);
    DWORD got = 0;
    BOOL isSzdd = Seek(source, 0) && ReadFile(source, header, sizeof header, &got, NULL) &&
                  got == sizeof header;
    for (int i = 0; i < 8; i++)
        if (header[i] != SzddSignature[i])
            isSzdd = FALSE;
    DWORD promised = ExpandedSize(header);

    // Both files are opened here, not through LZ32: its LZOpenFile cannot
    // open a path of 128 characters or more, and where it cannot open one it
    // quietly creates another file. LZInit takes any file handle (an HFILE
    // holds a handle's value on 64-bit Windows too). The target is always a
    // new file: whatever stands at its name, a link above all, is never
    // written through.
    HANDLE targetFile = CreateFileA(target, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    BOOL ready = isSzdd && targetFile != INVALID_HANDLE_VALUE && Loaded;
    if (KeptSource != source || NoRewind)
        DropExpansion();
    DWORD copied = 0;
    BOOL complete = FALSE;
    // The kept expansion rewound; where none is kept, or it fails, a new one.
    for (int pass = 0; ready && !complete && pass < 2; pass++) {
        BOOL rewound = KeptSource != NULL;
        if (rewound) {
            ready = LzSeek(Kept, 0, FILE_BEGIN) == 0;
        } else {
            // LZ32 closes the handle it expands from: it gets one of its own.
            HANDLE self = (HANDLE)-1;  // this process, as GetCurrentProcess names it
            HANDLE own = NULL;
            ready = Seek(source, 0) &&
                    DuplicateHandle(self, source, self, &own, 0, FALSE, DUPLICATE_SAME_ACCESS) &&
                    (Kept = LzInit((INT)(INT_PTR)own)) >= 0;
            if (!ready) {
                CloseHandle(own);
                break;
            }
            KeptSource = source;
        }
        // Rewound, LZ32 starts again from the source's data, which now hold
        // this file. That it read them to their end proves that it did not
        // expand the last file again from what it had kept.
        complete = ready && Copy(Kept, targetFile, &copied) && copied == promised &&
                   (!rewound || AtEnd(source));
        if (rewound && !complete) {
            DropExpansion();
            ready = Seek(targetFile, 0) && SetEndOfFile(targetFile);
        } else if (!complete) {
            break;  // a new one: rewound, it would fail the same
        }
        // Where a new one succeeds, the kept one failed: LZ32 does not start
        // again from the source when rewound.
        NoRewind |= pass && complete;
    }
    if (targetFile != INVALID_HANDLE_VALUE)
        CloseHandle(targetFile);
    // Rewound after an empty file, LZ32 would not start again: a new one.
    if (!complete || copied == 0)
        DropExpansion();
    // LZ32 reports a truncated source as the end of a shorter file: only the
    // size the header promises, all of it written, proves it complete.
    return complete;
}
