// The uninstall log's digest and the record of it under HKLM.
#include "log_digest.h"

#include <wincrypt.h>

#include "paths.h"

const char WindowsVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

void ProductKeyPath(char* key, const char* productName)
{
    wsprintfA(key, "%s\\Uninstall\\%s", WindowsVersionKey, productName);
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

BOOL Sha256Parts(const BYTE* bytes, const DWORD* parts, int count, BYTE* digest)
{
    DWORD length = 32;
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    BOOL done = CryptAcquireContextA(&provider, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
                CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash);
    for (int i = 0; done && i < count; i++)
        done = CryptHashData(hash, bytes + parts[2 * i], parts[2 * i + 1] - parts[2 * i], 0);
    done = done && CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0) && length == 32;
    if (hash)
        CryptDestroyHash(hash);
    if (provider)
        CryptReleaseContext(provider, 0);
    return done;
}

BOOL DigestBytes(const BYTE* bytes, DWORD count, char* text)
{
    static const char Digits[] = "0123456789abcdef";
    BYTE digest[32];
    DWORD whole[2] = {0, count};
    BOOL done = Sha256Parts(bytes, whole, 1, digest);
    for (int i = 0; i < 32; i++) {
        text[2 * i] = Digits[digest[i] >> 4];
        text[2 * i + 1] = Digits[digest[i] & 15];
    }
    text[done ? 64 : 0] = '\0';
    return done;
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

// UseFileBytes' use for DigestFile: the text is the context.
static BOOL DigestView(const BYTE* bytes, DWORD size, void* text)
{
    return DigestBytes(bytes, size, (char*)text);
}

BOOL DigestFile(const char* path, char* text)
{
    text[0] = '\0';
    return UseFileBytes(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL),
                        DigestView, text);
}

BOOL IsLogVouchedFor(const char* path, const char* productName)
{
    char recorded[PathSize];
    char actual[DigestTextSize];
    return ReadProductValue(productName, LogDigestValue, recorded) && DigestFile(path, actual) &&
           lstrcmpiA(recorded, actual) == 0;
}
