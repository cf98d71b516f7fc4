// Whether the setup program's own file is as the build made it. The build
// appends a seal (tools/peheaders --seal): the SHA-256 of the whole file but
// what Authenticode signing changes, the header checksum, the certificate
// table's entry and the certificate table at the end. A download cut short,
// a byte changed on the way, bytes appended: the seal does not match, and
// nothing is installed. LZ32 expands whatever it is given.
#include "log_digest.h"
#include "paths.h"
#include "setup.h"

enum {
    PeOffsetField = 0x3C,    // e_lfanew
    SealSize = 32,
    // From the PE signature: the optional header, its checksum, and the
    // certificate table's entry in a 32-bit and in a 64-bit one.
    OptionalHeader = 24,
    ChecksumField = OptionalHeader + 64,
    CertificateEntry32 = OptionalHeader + 128,
    CertificateEntry64 = OptionalHeader + 144,
    HeadersRead = CertificateEntry64 + 8,
};

BOOL IsFileSealed(const BYTE* file, DWORD size, void*)
{
    if (size < 512)
        return FALSE;
    DWORD pe = *(const DWORD*)(file + PeOffsetField);
    if (pe > size - HeadersRead - SealSize)
        return FALSE;
    DWORD checksum = pe + ChecksumField;
    DWORD entry = pe + (*(const WORD*)(file + pe + OptionalHeader) == IMAGE_NT_OPTIONAL_HDR64_MAGIC
                            ? CertificateEntry64
                            : CertificateEntry32);
    // A signed file ends with its certificate table, and the seal before it.
    DWORD end = *(const DWORD*)(file + entry);
    if (end == 0)
        end = size;
    else if (end > size || size - end != *(const DWORD*)(file + entry + 4))
        return FALSE;
    if (end < entry + 8 + SealSize)
        return FALSE;
    DWORD parts[] = {0, checksum, checksum + 4, entry, entry + 8, end - SealSize};
    BYTE digest[SealSize];
    if (!Sha256Parts(file, parts, 3, digest))
        return FALSE;
    for (int i = 0; i < SealSize; i++)
        if (digest[i] != file[end - SealSize + i])
            return FALSE;
    return TRUE;
}

BOOL IsSetupIntact()
{
    char path[PathSize];
    ZeroMemory(path, sizeof path);
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    return length != 0 && length < sizeof path && UseFileBytes(path, IsFileSealed, NULL);
}
