// Whether an uninstall log is the one that setup wrote. The log lies in a
// folder and can be edited by whoever can write there; its SHA-256 lies in
// the product's Add/Remove Programs key under HKLM, which only
// administrators can write. The elevated programs act only on a log whose
// digest matches.
#pragma once

#include <windows.h>

// The value of the product's key that holds the digest, as 64 lower-case
// hexadecimal digits.
#define LogDigestValue "UninstallLogSHA256"

enum { DigestTextSize = 65, DigestEntrySize = 24 };

// "Software\Microsoft\Windows\CurrentVersion" below HKLM: Windows' own
// settings, and the Add/Remove Programs keys below it.
extern const char WindowsVersionKey[];

// Writes the product's Add/Remove Programs key below HKLM into key (256
// characters; the product name has at most 123).
void ProductKeyPath(char* key, const char* productName);

// TRUE when the product's key below HKLM exists.
BOOL ProductEntryExists(const char* productName);

// Reads the text value valueName of the product's key into value (260
// characters). FALSE, with value empty, when there is none or it is longer.
BOOL ReadProductValue(const char* productName, const char* valueName, char* value);

// Writes the SHA-256 of the parts of bytes into digest (32 bytes), through
// the platform's cryptographic provider; parts holds count pairs of start
// and end offsets. FALSE when it cannot be computed.
BOOL Sha256Parts(const BYTE* bytes, const DWORD* parts, int count, BYTE* digest);

// Maps file (opened for reading; closed here) read-only and hands its bytes
// and size to use, which answers for the call; FALSE for a file that could
// not be opened (INVALID_HANDLE_VALUE) or an empty one.
BOOL UseFileBytes(HANDLE file, BOOL (*use)(const BYTE* bytes, DWORD size, void* context), void* context);

// Writes count bytes as 2 * count lower-case hexadecimal digits and a zero
// into text.
void WriteHex(const BYTE* bytes, int count, char* text);

// Writes the SHA-256 of the file at path as 64 lower-case hexadecimal
// digits into text (DigestTextSize characters), through the platform's
// cryptographic provider. FALSE, with text empty, for a missing or empty
// file, or one that could not be read.
BOOL DigestFile(const char* path, char* text);

// TRUE when the file at path holds sizeAndDigest[0..3] bytes (least
// significant first) whose SHA-1 is sizeAndDigest[4..23] (the build's
// digests of the payload files: szdd compress-list). FALSE for a missing
// or empty file, or one that could not be read.
BOOL FileHasDigest(const char* path, const BYTE* sizeAndDigest);

// TRUE when the file at path has the digest recorded in the key of
// productName. A missing record, an unreadable file, any other content: FALSE.
BOOL IsLogVouchedFor(const char* path, const char* productName);
