// The protected access list of the folders the programs make, the private
// folder in the temporary folder, and libraries from the system folder only.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "machine.h"
#include "paths.h"
#include "security.h"

#include <sddl.h>

using fixtures::IsFolder;
using fixtures::ScratchFolder;
using fixtures::WriteFileText;

namespace {

// Wine keeps no access lists on files (it makes them from the Unix mode bits):
// there only the descriptor we build, and that the calls take it, can be shown.
bool OnWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != NULL;
}

std::string Sddl(PSECURITY_DESCRIPTOR descriptor, SECURITY_INFORMATION parts)
{
    char* text = NULL;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, parts,
                                                              &text, NULL))
        return "(not convertible)";
    std::string result = text;
    LocalFree(text);
    return result;
}

// The owner and access list of a file or folder as SDDL, read back.
std::string SddlOf(const std::string& path)
{
    BYTE buffer[4096] = {};
    DWORD needed = 0;
    if (!GetFileSecurityA(path.c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          buffer, sizeof buffer, &needed))
        return "(unreadable)";
    return Sddl(buffer, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
}

// What Program Files gives: SYSTEM and Administrators full control, Users
// read and execute (0x1200a9), for the folder and all below; protected.
const char kProtectedList[] = "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

TEST(ProtectedFolderAttributes, HoldTheProtectedListOfProgramFilesAndNoOwner)
{
    const SECURITY_ATTRIBUTES& attributes = ProtectedFolderAttributes;
    EXPECT_EQ(sizeof(SECURITY_ATTRIBUTES), attributes.nLength);
    EXPECT_FALSE(attributes.bInheritHandle);
    PSECURITY_DESCRIPTOR descriptor = attributes.lpSecurityDescriptor;
    ASSERT_TRUE(IsValidSecurityDescriptor(descriptor));
    // The owner is left to the creator's token (Administrators, elevated).
    struct {
        SECURITY_INFORMATION parts;
        const char* expected;
    } cases[] = {
        {DACL_SECURITY_INFORMATION, kProtectedList},
        {OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, ""},
        {SACL_SECURITY_INFORMATION, ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        EXPECT_EQ(c.expected, Sddl(descriptor, c.parts)) << "row " << row;
    }
}


// The token of a program of the same user that is not elevated: as under
// UAC, the Administrators group counts only to deny.
HANDLE OrdinaryUserToken()
{
    HANDLE process = NULL, restricted = NULL, impersonation = NULL;
    BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof administrators;
    CreateWellKnownSid(WinBuiltinAdministratorsSid, NULL, administrators, &size);
    SID_AND_ATTRIBUTES denyOnly = {administrators, 0};
    OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &process);
    CreateRestrictedToken(process, 0, 1, &denyOnly, 0, NULL, 0, NULL, &restricted);
    DuplicateToken(restricted, SecurityImpersonation, &impersonation);
    CloseHandle(restricted);
    CloseHandle(process);
    return impersonation;
}

HANDLE OwnToken()
{
    HANDLE process = NULL, impersonation = NULL;
    OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &process);
    DuplicateToken(process, SecurityImpersonation, &impersonation);
    CloseHandle(process);
    return impersonation;
}

// TRUE when token gets all of access to an object with the descriptor sddl.
bool Granted(HANDLE token, const std::string& sddl, DWORD access)
{
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, NULL))
        return false;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    BYTE privileges[256] = {};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL status = FALSE;
    BOOL checked = AccessCheck(descriptor, token, access, &mapping, (PPRIVILEGE_SET)privileges,
                               &privilegesSize, &granted, &status);
    LocalFree(descriptor);
    return checked && status;
}

TEST(ProtectedFolderAttributes, AnOrdinaryUsersProgramCanOnlyReadWhatLiesThere)
{
    // As a folder made by an elevated setup has it: owned by Administrators.
    const std::string ours = "O:BAG:BA" + Sddl(ProtectedFolderAttributes.lpSecurityDescriptor,
                                                 DACL_SECURITY_INFORMATION);
    // What a new folder below C:\ inherits without it ("Users: modify").
    const std::string inherited = "O:BAG:BAD:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;OICIID;0x1301bf;;;AU)";
    HANDLE user = OrdinaryUserToken();
    HANDLE elevated = OwnToken();
    ASSERT_NE(nullptr, user);
    ASSERT_NE(nullptr, elevated);
    const DWORD readAndList = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                              READ_CONTROL | SYNCHRONIZE;
    struct {
        const char* what;
        HANDLE token;
        const std::string& list;
        DWORD access;
        bool granted;
    } cases[] = {
        {"a user lists and reads", user, ours, readAndList, true},
        {"a user adds a file (a new Uninst.exe) or writes one (Uninst.ini)", user, ours, FILE_ADD_FILE, false},
        {"a user adds a folder", user, ours, FILE_ADD_SUBDIRECTORY, false},
        {"a user deletes or renames the folder", user, ours, DELETE, false},
        {"a user deletes what lies in it", user, ours, FILE_DELETE_CHILD, false},  // 5
        {"a user writes the access list", user, ours, WRITE_DAC, false},
        {"a user takes the folder", user, ours, WRITE_OWNER, false},
        {"an administrator does anything", elevated, ours, FILE_ALL_ACCESS, true},
        {"a user adds a file below C:\\ without it", user, inherited, FILE_ADD_FILE, true},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        EXPECT_EQ(c.granted, Granted(c.token, c.list, c.access)) << "row " << row << ": " << c.what;
    }
    CloseHandle(user);
    CloseHandle(elevated);
}

const char kEveryoneReads[] = "(A;OICI;0x1200a9;;;WD)";

TEST(CreateDirectoryChain, GivesTheFoldersItMakesTheAttributes)
{
    ScratchFolder scratch("chain-acl");
    CreateDirectoryChain((scratch / "P\\Q\\file.txt").c_str(), &ProtectedFolderAttributes);
    CreateDirectoryChain((scratch / "O\\file.txt").c_str(), NULL);
    ASSERT_TRUE(IsFolder(scratch / "P\\Q"));
    ASSERT_TRUE(IsFolder(scratch / "O"));
    for (const char* made : {"P", "P\\Q"}) {
        std::string list = machine::AccessList(scratch / made);
        if (OnWine()) {
            // Wine makes the folder's mode bits from the list: no rights for
            // group and others, read back as no entry for Everyone, which a
            // folder made without the list has.
            EXPECT_EQ(std::string::npos, list.find(kEveryoneReads)) << made << ": " << list;
            EXPECT_NE(std::string::npos, machine::AccessList(scratch / "O").find(kEveryoneReads));
        } else {
            EXPECT_EQ(kProtectedList, list) << made;
        }
    }
}

TEST(ProtectFolder, GivesAnExistingFolderTheListAndAdministratorsAsOwner)
{
    ScratchFolder scratch("protect");
    WriteFileText(scratch / "Uninst.ini", "[App]\r\n");
    ASSERT_NE(std::string::npos, machine::AccessList(scratch.path()).find(kEveryoneReads)) << "a folder made without a list";
    EXPECT_TRUE(ProtectFolder(scratch.path().c_str()));
    // Wine shows the list as the mode bits it makes of it: no rights for
    // others, read back as no entry for Everyone. It shows no owner.
    if (OnWine()) {
        EXPECT_EQ(std::string::npos, machine::AccessList(scratch.path()).find(kEveryoneReads)) << machine::AccessList(scratch.path());
    } else {
        EXPECT_EQ(std::string("O:BA") + kProtectedList, SddlOf(scratch.path()));
        EXPECT_EQ("D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)", machine::AccessList(scratch / "Uninst.ini"))
            << "what the folder holds keeps the list it had";
    }
    EXPECT_FALSE(ProtectFolder((scratch / "missing").c_str()));
}

std::string WindowsTemp()
{
    char folder[MAX_PATH] = {};
    GetSystemWindowsDirectoryA(folder, sizeof folder);
    return std::string(folder) + "\\Temp";
}

TEST(MakeRandomName, ThirtyTwoHexadecimalDigitsNewEachTime)
{
    char first[RandomNameLength + 1] = {};
    char second[RandomNameLength + 1] = {};
    ASSERT_TRUE(MakeRandomName(first));
    ASSERT_TRUE(MakeRandomName(second));
    for (const std::string name : {first, second}) {
        EXPECT_EQ(32u, name.size()) << name;
        EXPECT_EQ(std::string::npos, name.find_first_not_of("0123456789abcdef")) << name;
    }
    EXPECT_STRNE(first, second);
}

TEST(CreateProtectedTempFolder, MakesANewProtectedFolderInTheWindowsTemporaryFolder)
{
    char name[RandomNameLength + 1] = {};
    ASSERT_TRUE(MakeRandomName(name));
    char folder[MAX_PATH] = {};
    ASSERT_TRUE(CreateProtectedTempFolder(name, folder));
    EXPECT_EQ(WindowsTemp() + "\\" + name, folder);
    EXPECT_TRUE(IsFolder(folder));
    std::string list = machine::AccessList(folder);
    if (OnWine()) {
        // Wine gives the folder mode 0750 for the list, which reads back
        // without the entry for Everyone; a folder made without the list
        // (0755) has it.
        EXPECT_EQ(std::string::npos, list.find(kEveryoneReads)) << folder << ": " << list;
        std::string plain = WindowsTemp() + "\\wrf-plain-folder";
        CreateDirectoryA(plain.c_str(), NULL);
        EXPECT_NE(std::string::npos, machine::AccessList(plain).find(kEveryoneReads)) << machine::AccessList(plain);
        RemoveDirectoryA(plain.c_str());
    } else {
        EXPECT_EQ(kProtectedList, list) << folder;
    }
    RemoveDirectoryA(folder);
}

TEST(CreateProtectedTempFolder, RefusesANameThatExistsAndLeavesWhatIsThere)
{
    // Made first by another program, with a file of its own: a folder or a file.
    const std::string name = "0123456789abcdef0123456789abcdef";
    const std::string planted = WindowsTemp() + "\\" + name;
    for (bool asFolder : {true, false}) {
        if (asFolder) {
            ASSERT_TRUE(CreateDirectoryA(planted.c_str(), NULL));
            WriteFileText(planted + "\\Uninst.ini", "planted");
        } else {
            WriteFileText(planted, "planted");
        }
        char folder[MAX_PATH] = "not emptied";
        EXPECT_FALSE(CreateProtectedTempFolder(name.c_str(), folder)) << "folder " << asFolder;
        EXPECT_STREQ("", folder);
        EXPECT_EQ("planted", fixtures::ReadFileText(asFolder ? planted + "\\Uninst.ini" : planted));
        fixtures::RemoveTree(planted);
    }
}

TEST(InProtectedTempFolder, OnlyAnEntryDirectlyInARandomlyNamedFolderOfTheWindowsTemporaryFolder)
{
    const std::string temp = WindowsTemp();
    const std::string name = "0123456789abcdef0123456789ABCDEF";
    char userTemp[MAX_PATH] = {};
    GetTempPathA(sizeof userTemp, userTemp);
    struct {
        std::string path;
        std::string folder;  // empty: not in such a folder
    } cases[] = {
        {temp + "\\" + name + "\\Uninst.exe", temp + "\\" + name},
        {temp + "\\" + name + "\\Uninst.ini", temp + "\\" + name},
        {temp + "\\" + name + "\\sub\\Uninst.exe", ""},
        {temp + "\\Uninst.exe", ""},
        {temp + "\\" + name.substr(1) + "\\Uninst.exe", ""},  // 5: 31 digits
        {temp + "\\" + name + "0\\Uninst.exe", ""},
        {temp + "\\0123456789abcdef0123456789abcdeg\\Uninst.exe", ""},
        {temp + "\\osf1A2B.tmp\\Uninst.exe", ""},
        {std::string(userTemp) + name + "\\Uninst.exe", ""},
        {"C:\\Fern\\" + name + "\\Uninst.exe", ""},  // 10
        {"\\\\?\\" + temp + "\\" + name + "\\Uninst.exe", ""},
        {temp + "\\..\\" + name + "\\Uninst.exe", ""},
        {"", ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        char folder[MAX_PATH] = "not emptied";
        EXPECT_EQ(!c.folder.empty(), InProtectedTempFolder(c.path.c_str(), folder) != FALSE)
            << "row " << row << ": " << c.path;
        EXPECT_EQ(c.folder, folder) << "row " << row;
    }
}

TEST(LoadSystemLibrary, LoadsFromTheSystemFolderAndNeverLooksAnywhereElse)
{
    HMODULE lz32 = LoadSystemLibrary("lz32.dll");
    ASSERT_NE(nullptr, lz32);
    char loaded[MAX_PATH] = {};
    GetModuleFileNameA(lz32, loaded, sizeof loaded);
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(0, _strnicmp(system, loaded, lstrlenA(system))) << loaded;
    EXPECT_NE(nullptr, GetProcAddress(lz32, "LZInit"));

    // A planted library in the current folder and on the library path: the
    // ordinary search finds it (and finds it no program), ours never looks.
    ScratchFolder scratch("plant");
    WriteFileText(scratch / "wrfplant.dll", "not a program");
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    SetCurrentDirectoryA(scratch.path().c_str());
    SetDllDirectoryA(scratch.path().c_str());
    SetLastError(0);
    HMODULE planted = LoadLibraryA("wrfplant.dll");
    DWORD plainError = GetLastError();
    SetLastError(0);
    HMODULE ours = LoadSystemLibrary("wrfplant.dll");
    DWORD ourError = GetLastError();
    SetDllDirectoryA(NULL);
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(nullptr, planted);
    EXPECT_EQ((DWORD)ERROR_BAD_EXE_FORMAT, plainError) << "the fixture was not found";
    EXPECT_EQ(nullptr, ours);
    EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, ourError) << "the planted file was looked at";
}

}  // namespace
