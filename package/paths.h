// Path and folder helpers shared by the setup program and the uninstaller.
//
// A path is a zero-terminated ANSI text of at most 259 characters in a
// 260-character buffer; the backslash is the only separator. A path that
// would not fit is refused, never cut: a cut path names another folder,
// and these helpers create and remove folders.
#pragma once

#include <windows.h>

enum { PathSize = MAX_PATH };

// Length of a text, or PathSize when it has no terminator within PathSize
// characters (too long to be a path).
int PathLength(const char* text);

// Writes folder + "\" (unless it ends in one) + name into result.
// result may be folder's own buffer. Returns FALSE, with result empty,
// when the joined path does not fit.
BOOL JoinPath(char* result, const char* folder, const char* name);

// Adds a trailing backslash to text (a PathSize buffer) unless it has one.
// Returns FALSE, with text emptied, when the backslash does not fit.
BOOL AppendBackslash(char* text);

// Creates every folder that leads up to the last backslash of path, those
// that do not exist yet with attributes (may be null). TRUE when it made
// the last of them, which is then empty.
BOOL CreateDirectoryChain(const char* path, const SECURITY_ATTRIBUTES* attributes);

// Appends line and a line break to the text in list (size characters) when
// both fit; a list that is full stays as it is.
void AppendLine(char* list, int size, const char* line);

// TRUE when path cannot be opened for exclusive writing (in use, but also
// missing, read-only or a folder).
BOOL IsFileInUse(const char* path);
