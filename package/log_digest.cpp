// The uninstall log's digest and the record of it under HKLM; and the
// comparison of a payload file that stands with the build's digest of it.
#include "log_digest.h"

#include <wincrypt.h>

#include "paths.h"

const char WindowsVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

void ProductKeyPath(char* key, const char* productName)
{
    wsprintfA(key, "%s\\Uninstall\\%s", WindowsVersionKey, productName);
}

BOOL ProductEntryExists(const char* productName)
{
    char path[256];
    ZeroMemory(path, sizeof path);
    ProductKeyPath(path, productName);
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(key);
    return TRUE;
}

BOOL ReadProductValue(const char* productName, const char* valueName, char* value)
{
    char path[256];
    ZeroMemory(path, sizeof path);
    ZeroMemory(value, PathSize);
    ProductKeyPath(path, productName);
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = 0;
    DWORD size = PathSize - 1;  // the last zero stays: a stored text need not end with one
    LONG result = RegQueryValueExA(key, valueName, NULL, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        ZeroMemory(value, PathSize);
        return FALSE;
    }
    return TRUE;
}

// The provider, acquired once and kept to the end of the process: each
// acquisition loads it anew, which took longer than hashing most files.
static HCRYPTPROV Provider;

// A new hash of the kind given in hash; FALSE when there is none.
static BOOL NewHash(ALG_ID kind, HCRYPTHASH* hash)
{
    return (Provider != 0 || CryptAcquireContextA(&Provider, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) &&
           CryptCreateHash(Provider, kind, 0, 0, hash);
}

BOOL Sha256Parts(const BYTE* bytes, const DWORD* parts, int count, BYTE* digest)
{
    DWORD length = 32;
    HCRYPTHASH hash = 0;
    BOOL done = NewHash(CALG_SHA_256, &hash);
    for (int i = 0; done && i < count; i++)
        done = CryptHashData(hash, bytes + parts[2 * i], parts[2 * i + 1] - parts[2 * i], 0);
    done = done && CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0) && length == 32;
    if (hash)
        CryptDestroyHash(hash);
    return done;
}

void WriteHex(const BYTE* bytes, int count, char* text)
{
    static const char Digits[] = "0123456789abcdef";
    for (int i = 0; i < count; i++) {
        text[2 * i] = Digits[bytes[i] >> 4];
        text[2 * i + 1] = Digits[bytes[i] & 15];
    }
    text[2 * count] = '\0';
}

BOOL UseFileBytes(HANDLE file, BOOL (*use)(const BYTE* bytes, DWORD size, void* context), void* context)
{
    BOOL done = FALSE;
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    // One view of the whole file: what is used is what was read, once.
    DWORD size = GetFileSize(file, NULL);
    HANDLE mapping = CreateFileMappingA(file, NULL, PAGE_READONLY, 0, 0, NULL);
    if (mapping != NULL) {
        const BYTE* view = (const BYTE*)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        if (view != NULL) {
            done = use(view, size, context);
            UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
    }
    CloseHandle(file);
    return done;
}

// A file's bytes, as read to be hashed.
static BYTE Piece[65536];

// Writes the hash of the kind given of the file at path into digest (length
// bytes). FALSE for a missing or empty file, one of another size than size
// where that is not 0, or one that could not be read. Read, not mapped: a
// mapping cost more than the reading of most files.
static BOOL HashFile(const char* path, ALG_ID kind, BYTE* digest, DWORD length, DWORD size)
{
    DWORD got = 0;
    HCRYPTHASH hash = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    DWORD actual = GetFileSize(file, NULL);
    BOOL done = actual != 0 && actual != INVALID_FILE_SIZE && (size == 0 || actual == size) && NewHash(kind, &hash);
    while (done && (done = ReadFile(file, Piece, sizeof Piece, &got, NULL)) && got > 0)
        done = CryptHashData(hash, Piece, got, 0);
    done = done && CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
    CryptDestroyHash(hash);
    CloseHandle(file);
    return done;
}

BOOL DigestFile(const char* path, char* text)
{
    BYTE digest[32];
    BOOL done = HashFile(path, CALG_SHA_256, digest, sizeof digest, 0);
    WriteHex(digest, done ? sizeof digest : 0, text);
    return done;
}

BOOL FileHasDigest(const char* path, const BYTE* sizeAndDigest)
{
    BYTE digest[20];
    BOOL same = HashFile(path, CALG_SHA1, digest, sizeof digest, *(const DWORD*)sizeAndDigest);
    for (int i = 0; i < (int)sizeof digest; i++)
        same &= digest[i] == sizeAndDigest[4 + i];
    return same;
}

BOOL IsLogVouchedFor(const char* path, const char* productName)
{
    char recorded[PathSize];
    char actual[DigestTextSize];
    return ReadProductValue(productName, LogDigestValue, recorded) && DigestFile(path, actual) &&
           lstrcmpiA(recorded, actual) == 0;
}
