// Payload deployment through DeployFile, against the real platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "log_digest.h"
#include "machine.h"
#include "resources.h"
#include "setup.h"
#include "szdd.h"

#include <sddl.h>
#include <wincrypt.h>

using fixtures::ReadFileText;
using fixtures::ScratchFolder;

namespace {

enum { FixtureFilesId = 1001 };  // tests/win/package_test.rc

// Every "osf" name in the temporary folder, files and folders.
std::vector<std::string> OsfEntries()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((machine::TempFolder() + "osf*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.push_back(entry.cFileName);
        while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DeployFile, InstallsTheDeepestNameTheManifestAcceptsAndLeavesNoStaging)
{
    ScratchFolder scratch("deploy");
    // An install folder and a name at both limits that setup holds them to:
    // the fresh name is made in a folder of 246 characters with its
    // backslash (the platform's most), and the path is 259.
    std::string dir = scratch.path() + "\\";
    dir += std::string(118 - dir.size(), 'i');
    const std::string folder = std::string(62, 'd') + "\\" + std::string(63, 'e');
    const std::string name = folder + "\\deepest12.txt";
    ASSERT_EQ(140u, name.size());
    ASSERT_EQ(118u, dir.size());
    ASSERT_EQ(246u, dir.size() + 1 + folder.size() + 1);
    lstrcpyA(InstallDir, dir.c_str());

    DWORD count = 0;
    const BYTE* bytes = FindPackageResource("Files", FixtureFilesId, &count);
    ASSERT_NE(nullptr, bytes);
    std::vector<std::string> before = OsfEntries();
    std::vector<std::string> privateBefore = machine::PrivateFolders();
    EXPECT_TRUE(DeployFile(name.c_str(), bytes, count, NULL));
    EndStaging();
    // Again, as another install: now the file stands there, and is replaced
    // through a fresh name beside it.
    EXPECT_TRUE(DeployFile(name.c_str(), bytes, count, NULL));
    EndStaging();
    std::string target = dir + "\\" + name;
    ASSERT_EQ(259u, target.size());
    EXPECT_EQ(ReadFileText(fixtures::FromLinuxPath(WRENFIELD_FIXTURE_ORIGINAL)), ReadFileText(target));
    EXPECT_EQ(before, OsfEntries()) << "something was staged in the user's temporary folder";
    EXPECT_EQ(privateBefore, machine::PrivateFolders()) << "a staging folder was left behind";

    // The folders made for the name have the protected list. Wine shows no
    // list, only the mode bits it makes from one: no rights for others,
    // which read back as no entry for Everyone (WD).
    bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != NULL;
    for (const std::string& made : {dir, dir + "\\" + folder}) {
        std::string list = machine::AccessList(made);
        if (wine)
            EXPECT_EQ(std::string::npos, list.find(";;;WD)")) << made << ": " << list;
        else
            EXPECT_EQ("D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", list) << made;
    }
    ZeroMemory(InstallDir, sizeof InstallDir);
}

// Content of size bytes that differs from one size to the next.
std::string Content(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; i++)
        data[i] = (char)(i * 31 + size + i / 7);
    return data;
}

std::string Packed(const std::string& data)
{
    std::vector<uint8_t> packed = szdd::Compress((const uint8_t*)data.data(), data.size(), 'x');
    return std::string(packed.begin(), packed.end());
}

// The private folders that appeared in the Windows folder's temporary folder
// since before.
std::vector<std::string> NewStagingFolders(const std::vector<std::string>& before)
{
    std::vector<std::string> added;
    for (const std::string& folder : machine::PrivateFolders())
        if (std::find(before.begin(), before.end(), folder) == before.end())
            added.push_back(folder);
    return added;
}

TEST(DeployFile, HoldsOneStagedFileThatNoOtherProgramCanChangeUntilTheInstallEnds)
{
    ScratchFolder scratch("deploy-held");
    lstrcpyA(InstallDir, scratch.path().c_str());
    std::vector<std::string> before = machine::PrivateFolders();
    std::string first = Packed(Content(100000));
    ASSERT_TRUE(DeployFile("first.bin", (const BYTE*)first.data(), (DWORD)first.size(), NULL));

    // Between two files, another program goes for the staged file by name.
    std::vector<std::string> folders = NewStagingFolders(before);
    ASSERT_EQ(1u, folders.size()) << "one private staging folder for the install";
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folders[0] + "\\osf*.tmp").c_str(), &entry);
    ASSERT_NE(INVALID_HANDLE_VALUE, search) << "the staged file is held until the install ends";
    FindClose(search);
    std::string staged = folders[0] + "\\" + entry.cFileName;
    EXPECT_EQ("", fixtures::WhatAnotherProgramCanDo(staged)) << staged;
    EXPECT_FALSE(DeleteFileA(staged.c_str())) << staged;

    // The next files are staged in the same file: none keeps a rest of the one before.
    std::string second = Content(3000);
    std::string packed = Packed(second);
    EXPECT_TRUE(DeployFile("second.bin", (const BYTE*)packed.data(), (DWORD)packed.size(), NULL));
    EXPECT_EQ(folders, NewStagingFolders(before));
    EndStaging();
    EXPECT_EQ(Content(100000), ReadFileText(scratch / "first.bin"));
    EXPECT_EQ(second, ReadFileText(scratch / "second.bin"));
    EXPECT_EQ(before, machine::PrivateFolders()) << "the staging outlived the install";
    ZeroMemory(InstallDir, sizeof InstallDir);
}

TEST(DeployFile, ExpandsEachFileWhateverTheSizeOfTheOneStagedBefore)
{
    ScratchFolder scratch("deploy-sizes");
    lstrcpyA(InstallDir, scratch.path().c_str());
    const size_t sizes[] = {200000, 10, 0, 65537, 1, 131072, 4096, 4095};
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++) {
        std::string name = "f" + std::to_string(i) + ".bin";
        std::string packed = Packed(Content(sizes[i]));
        EXPECT_TRUE(DeployFile(name.c_str(), (const BYTE*)packed.data(), (DWORD)packed.size(), NULL))
            << "row " << i;
        EXPECT_TRUE(ReadFileText(scratch / name) == Content(sizes[i])) << "row " << i;
    }
    EndStaging();
    ZeroMemory(InstallDir, sizeof InstallDir);
}

TEST(DeployFile, ReplacesAFileOnlyWithACompleteOneAndLeavesNoPartOfANewOne)
{
    ScratchFolder scratch("deploy-replace");
    lstrcpyA(InstallDir, scratch.path().c_str());
    std::string data = Content(50000);
    std::string whole = Packed(data);
    struct {
        const char* what;
        bool standsThere;
        std::string resource;
        bool installs;
    } cases[] = {
        {"a new file", false, whole, true},
        {"a new file, its resource cut short", false, whole.substr(0, whole.size() / 2), false},
        {"over an old file", true, whole, true},
        {"over an old file, its resource cut short", true, whole.substr(0, whole.size() / 2), false},
        {"over an old file, a resource that is no SZDD file", true, data, false},  // 5
        {"a new file, a resource of a header only", false, whole.substr(0, 14), false},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        std::string target = scratch / "sub\\file.bin";
        DeleteFileA(target.c_str());
        if (c.standsThere) {
            CreateDirectoryA((scratch / "sub").c_str(), NULL);
            fixtures::WriteFileText(target, "old");
        }
        EXPECT_EQ(c.installs, DeployFile("sub\\file.bin", (const BYTE*)c.resource.data(),
                                         (DWORD)c.resource.size(), NULL) != FALSE)
            << "row " << row << ": " << c.what;
        if (c.installs)
            EXPECT_TRUE(ReadFileText(target) == data) << "row " << row << ": " << c.what;
        else if (c.standsThere)
            EXPECT_EQ("old", ReadFileText(target)) << "row " << row << ": " << c.what;
        else
            EXPECT_FALSE(fixtures::Exists(target)) << "row " << row << ": a part was left";
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((scratch / "sub\\osf*").c_str(), &entry);
        EXPECT_EQ(INVALID_HANDLE_VALUE, search) << "row " << row << ": a fresh name was left";
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        EndStaging();  // each row is an install of its own
    }
    ZeroMemory(InstallDir, sizeof InstallDir);
}

// The size and digest entry of data, as the build writes it: the size, least
// significant byte first, and the SHA-1.
std::string DigestEntry(const std::string& data)
{
    std::string entry(DigestEntrySize, '\0');
    DWORD size = (DWORD)data.size();
    CopyMemory(&entry[0], &size, 4);
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    DWORD length = 20;
    EXPECT_TRUE(CryptAcquireContextA(&provider, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
                CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash) &&
                CryptHashData(hash, (const BYTE*)data.data(), size, 0) &&
                CryptGetHashParam(hash, HP_HASHVAL, (BYTE*)&entry[4], &length, 0));
    CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    return entry;
}

// A file that stands is left as it is only when it holds the very bytes that
// the build's digest names; any other is replaced whole, and a file without
// a digest always.
TEST(DeployFile, LeavesAFileThatHoldsTheDigestedBytesAndReplacesAnyOther)
{
    ScratchFolder scratch("deploy-digest");
    lstrcpyA(InstallDir, scratch.path().c_str());
    const std::string data = Content(70000);  // more than one piece read
    const std::string packed = Packed(data);
    std::string changed = data;
    changed[data.size() / 2] ^= 1;
    std::string wrongDigest = DigestEntry(data);
    wrongDigest[10] ^= 1;
    const struct {
        const char* what;
        bool stands;
        std::string standing, digest;
        bool left;
    } cases[] = {
        {"the same bytes", true, data, DigestEntry(data), true},
        {"as long, one bit apart", true, changed, DigestEntry(data), false},
        {"one byte short", true, data.substr(0, data.size() - 1), DigestEntry(data), false},
        {"one byte more", true, data + "x", DigestEntry(data), false},
        {"the same bytes, a digest of others", true, data, wrongDigest, false},
        {"the same bytes, no digest", true, data, "", false},
        {"an empty file", true, "", DigestEntry(data), false},
        {"nothing there", false, "", DigestEntry(data), false},
    };
    // New Year 2001: a file written anew has another time.
    const FILETIME old = {0xC89DC000, 0x01C07385};
    int row = 0;
    for (const auto& c : cases) {
        row++;
        std::string name = "f" + std::to_string(row) + ".bin";
        std::string target = scratch / name;
        if (c.stands) {
            fixtures::WriteFileText(target, c.standing);
            HANDLE file = CreateFileA(target.c_str(), FILE_WRITE_ATTRIBUTES, 0, NULL, OPEN_EXISTING, 0, NULL);
            ASSERT_TRUE(SetFileTime(file, NULL, NULL, &old)) << c.what;
            CloseHandle(file);
        }
        EXPECT_TRUE(DeployFile(name.c_str(), (const BYTE*)packed.data(), (DWORD)packed.size(),
                               c.digest.empty() ? NULL : (const BYTE*)c.digest.data()))
            << c.what;
        EXPECT_TRUE(ReadFileText(target) == data) << c.what;
        WIN32_FILE_ATTRIBUTE_DATA now;
        ASSERT_TRUE(GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &now)) << c.what;
        EXPECT_EQ(c.left, CompareFileTime(&now.ftLastWriteTime, &old) == 0) << c.what;
    }
    EndStaging();
    ZeroMemory(InstallDir, sizeof InstallDir);
}

}  // namespace
