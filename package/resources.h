// The files a setup program carries: SZDD files stored as resources of its
// own executable, staged to a temporary file and expanded through LZ32.
#pragma once

#include <windows.h>

// The stored bytes of resource id of the type ("Files", "Uninst"), or null.
// They belong to the program image: read-only, never released.
const BYTE* FindPackageResource(const char* typeName, WORD id, DWORD* count);

// The size that the header of the SZDD file in bytes promises.
DWORD ExpandedSize(const BYTE* bytes);

// Loads LZ32 from the system folder; FALSE when it cannot, and nothing can
// be expanded. LZ32 is no KnownDLL: imported, it would be looked for in the
// program's own folder first.
BOOL LoadExpansionLibrary();

// Writes bytes to a new "osf" file in folder and returns it open at its
// start, shared with no one and deleted when closed: nothing else can change
// it between staging and expansion. INVALID_HANDLE_VALUE when no complete
// file was written (and then no file is left).
HANDLE StageResource(const BYTE* bytes, DWORD count, const char* folder);

// Writes bytes over the content of a staged file, through its handle, and
// leaves it at its start. FALSE when they were not all written.
BOOL RestageResource(HANDLE file, const BYTE* bytes, DWORD count);

// Called between blocks of every expansion when set: setup answers its
// dialog there.
extern void (*BetweenBlocks)();

// Expands the SZDD file open at the start of source into target, a file it
// creates (it fails where anything stands at that name, and before
// LoadExpansionLibrary). TRUE only when target is complete: the source is an
// SZDD file, and target holds exactly the size its header promises. Source
// stays open; LZ32's reading of it is kept for the next file written into
// it, until EndExpansion.
BOOL ExpandFile(const char* target, HANDLE source);

// Ends what ExpandFile keeps of its last source: call it before that source
// is closed.
void EndExpansion();
