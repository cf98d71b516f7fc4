// Payload deployment through DeployFile, against the real platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "machine.h"
#include "resources.h"
#include "setup.h"

#include <sddl.h>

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

// The access list read back from a folder, as SDDL.
std::string ListOf(const std::string& path)
{
    BYTE buffer[4096] = {};
    DWORD needed = 0;
    char* text = NULL;
    if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer, sizeof buffer, &needed) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorA(buffer, SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, NULL))
        return "(unreadable)";
    std::string list = text;
    LocalFree(text);
    return list;
}

TEST(DeployFile, InstallsTheDeepestNameTheManifestAcceptsAndLeavesNoStaging)
{
    ScratchFolder scratch("deploy");
    // The longest install folder setup accepts (118 characters) and the
    // longest name the manifest accepts (139) in its deepest folder (126):
    // the fresh name is made in a folder of 245 characters.
    std::string dir = scratch.path() + "\\";
    dir += std::string(118 - dir.size(), 'i');
    const std::string folder = std::string(62, 'd') + "\\" + std::string(63, 'e');
    const std::string name = folder + "\\deepest1.txt";
    ASSERT_EQ(139u, name.size());
    ASSERT_EQ(118u, dir.size());
    lstrcpyA(InstallDir, dir.c_str());

    DWORD count = 0;
    const BYTE* bytes = FindPackageResource("Files", FixtureFilesId, &count);
    ASSERT_NE(nullptr, bytes);
    std::vector<std::string> before = OsfEntries();
    EXPECT_TRUE(DeployFile(name.c_str(), bytes, count));
    std::string target = dir + "\\" + name;
    ASSERT_EQ(258u, target.size());
    EXPECT_EQ(ReadFileText(fixtures::FromLinuxPath(WRENFIELD_FIXTURE_ORIGINAL)), ReadFileText(target));
    EXPECT_EQ(before, OsfEntries()) << "a staging file or folder was left behind";

    // The folders made for the name have the protected list. Wine shows no
    // list, only the mode bits it makes from one: no rights for others,
    // which read back as no entry for Everyone (WD).
    bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != NULL;
    for (const std::string& made : {dir, dir + "\\" + folder}) {
        std::string list = ListOf(made);
        if (wine)
            EXPECT_EQ(std::string::npos, list.find(";;;WD)")) << made << ": " << list;
        else
            EXPECT_EQ("D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", list) << made;
    }
    ZeroMemory(InstallDir, sizeof InstallDir);
}

}  // namespace
