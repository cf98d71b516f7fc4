// A setup program damaged on its way to the user (a download cut short, a
// byte changed by a proxy, bytes appended) refuses before anything changes,
// wherever the damage lies; one signed after the build still installs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

namespace {

const DWORD kDamaged = 13;  // the README's exit code for a damaged setup program
const char kDamagedText[] = "This setup program is damaged. Please download it again.";
const char kFolder[] = "C:\\DamagedSetups";
const char kInstallDir[] = "C:\\DamagedInstall";
const std::string kTinkerbox = fixtures::FromLinuxPath(WRENFIELD_TINKERBOX_SETUP);
const std::string kSignedTinkerbox = fixtures::FromLinuxPath(WRENFIELD_SIGNED_TINKERBOX_SETUP);

// Reads a little-endian 32-bit value, lowest byte first: the bytes 80 00 00 00 at `at` give 0x80.
// `bytes.at` throws when the four bytes run past the end.
DWORD Get32(const std::string& bytes, size_t at)
{
    DWORD value = 0;
    for (int i = 3; i >= 0; i--)
        value = value << 8 | (unsigned char)bytes.at(at + i);
    return value;
}

size_t PeHeader(const std::string& bytes)
{
    // Offset 0x3C of the DOS header holds the file offset of the PE signature, by the PE format.
    return Get32(bytes, 0x3C);
}

// The section headers of a program's file.
std::vector<IMAGE_SECTION_HEADER> Sections(const std::string& bytes)
{
    // After the four-byte PE signature come the file header, then the optional header of
    // `SizeOfOptionalHeader` bytes, then `NumberOfSections` section headers.
    size_t pe = PeHeader(bytes);
    IMAGE_FILE_HEADER header;
    memcpy(&header, bytes.data() + pe + 4, sizeof header);
    std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
    memcpy(sections.data(), bytes.data() + pe + 4 + sizeof header + header.SizeOfOptionalHeader,
           sections.size() * sizeof(IMAGE_SECTION_HEADER));
    return sections;
}

// The file offset of a relative address.
size_t FileOffset(const std::string& bytes, DWORD address)
{
    // Maps the address through the section whose raw data holds it. With `VirtualAddress` 0x3000
    // and `PointerToRawData` 0x2400, address 0x3010 gives 0x2410.
    for (const IMAGE_SECTION_HEADER& s : Sections(bytes))
        if (address >= s.VirtualAddress && address < s.VirtualAddress + s.SizeOfRawData)
            return s.PointerToRawData + (address - s.VirtualAddress);
    // Offset 0 is still returned after the failure, so the caller flips a byte of the DOS header
    // instead of indexing outside the file.
    ADD_FAILURE() << "no section holds address " << address;
    return 0;
}

// Where the middle byte of a resource lies in the file.
size_t MiddleOfResource(const std::string& program, const char* type, WORD id)
{
    HMODULE module = LoadLibraryExA(program.c_str(), NULL, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    EXPECT_NE(nullptr, module) << program;
    if (module == NULL)
        return 0;
    // A module loaded as an image resource has flag bits in the low two bits of its handle;
    // clearing them gives the base of the mapped image.
    const BYTE* base = (const BYTE*)((ULONG_PTR)module & ~(ULONG_PTR)3);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    EXPECT_NE(nullptr, resource) << "resource " << id;
    size_t offset = 0;
    if (resource != NULL) {
        const BYTE* data = (const BYTE*)LockResource(LoadResource(module, resource));
        // The pointer minus the base is the relative address of the resource's data; half its size
        // on top picks its middle byte, which the section table maps back to the file.
        offset = FileOffset(fixtures::ReadFileText(program),
                            (DWORD)(data - base) + SizeofResource(module, resource) / 2);
    }
    FreeLibrary(module);
    return offset;
}

size_t Find(const std::string& bytes, const std::string& what)
{
    // A missing text fails the test but still yields offset 0, inside the string.
    size_t at = bytes.find(what);
    EXPECT_NE(std::string::npos, at) << "not in the program: " << what;
    return at == std::string::npos ? 0 : at;
}

void FlipBit(std::string& bytes, size_t at)
{
    // XOR with 0x10 changes exactly one bit, so the damaged copy always differs from the original.
    bytes.at(at) ^= 0x10;
}

class DamagedSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleaning first and snapshotting after means leftovers of an earlier run are not taken
        // for changes made by this one.
        CleanUp();
        CreateDirectoryA(kFolder, NULL);
        privateFoldersBefore_ = machine::PrivateFolders();
        stagingFilesBefore_ = machine::StagingFiles();
    }
    void TearDown() override
    {
        CleanUp();
        fixtures::RemoveTree(kFolder);
    }

    static void CleanUp()
    {
        fixtures::RemoveTree(kInstallDir);
        fixtures::RemoveTree(machine::ProgramsFolder() + "\\Tinkerbox");
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, machine::ProductKey("Tinkerbox"));
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Tinkerbox");
    }

    // Writes bytes as a setup program of its own and returns its path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        // Each setup program gets its own name under `kFolder`, which `TearDown` removes whole.
        std::string path = std::string(kFolder) + "\\" + name + ".exe";
        fixtures::WriteFileText(path, bytes);
        return path;
    }

    // Runs a setup program with /S and returns its exit code.
    static DWORD RunQuietly(const std::string& program)
    {
        // The arguments follow the form `ReadSetupArguments` accepts, "/S" then "/D=folder";
        // `kInstallDir` has no blanks, so it needs no quotes.
        driver::Process process =
            driver::StartCommandLine("\"" + program + "\" /S /D=" + std::string(kInstallDir));
        // `ERROR_BAD_EXE_FORMAT` stands for "not started", which rows that cut the file accept.
        if (process.handle == NULL)
            return ERROR_BAD_EXE_FORMAT;  // not started: Windows refused the file
        DWORD code = driver::WaitExit(process);
        // A setup still running at the end of the wait is killed so it cannot change the machine
        // after the checks; `STILL_ACTIVE` is returned and fails the comparison.
        if (code == STILL_ACTIVE)
            driver::Kill(process);
        return code;
    }

    // Nothing of the product is on the machine: no folder, no log, no
    // registration, no shortcut, no staging.
    void ExpectUnchanged(const std::string& what)
    {
        EXPECT_FALSE(fixtures::Exists(kInstallDir)) << what;
        EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, machine::ProductKey("Tinkerbox"))) << what;
        EXPECT_FALSE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Tinkerbox")) << what;
        EXPECT_FALSE(fixtures::Exists(machine::ProgramsFolder() + "\\Tinkerbox")) << what;
        // Private folders and staging files are compared with the lists taken in `SetUp`, since
        // the machine may hold others of its own.
        EXPECT_EQ(privateFoldersBefore_, machine::PrivateFolders()) << what;
        EXPECT_EQ(stagingFilesBefore_, machine::StagingFiles()) << what;
    }

    std::vector<std::string> privateFoldersBefore_;
    std::vector<std::string> stagingFilesBefore_;
};

TEST_F(DamagedSetup, IsRefusedWhereverTheDamageLiesAndChangesNothing)
{
    const std::string original = fixtures::ReadFileText(kTinkerbox);
    // The header, seal and section offsets the damages use all lie well inside this size.
    ASSERT_GT(original.size(), 4096u);
    // Taken from the original: `pe` + 8 is the file header's `TimeDateStamp`, after the 4-byte
    // signature and the 2-byte `Machine` and `NumberOfSections` fields.
    size_t pe = PeHeader(original);
    const struct {
        const char* place;
        std::function<void(std::string&)> damage;
    } rows[] = {
        {"a bit in a packed file",
         [&](std::string& b) { FlipBit(b, MiddleOfResource(kTinkerbox, "Files", 501)); }},
        {"a bit in the packed uninstaller",
         [&](std::string& b) { FlipBit(b, MiddleOfResource(kTinkerbox, "Uninst", 292)); }},
        {"a bit in the setup description (a file's name)",
         [&](std::string& b) { FlipBit(b, Find(b, "docs\\guide.txt") + 5); }},
        {"a bit in the middle of the code",
         [&](std::string& b) {
             // The first section marked as code; its middle is taken from `VirtualSize`, the size
             // actually used, rather than the padded raw size.
             for (const IMAGE_SECTION_HEADER& s : Sections(b))
                 if (s.Characteristics & IMAGE_SCN_CNT_CODE) {
                     FlipBit(b, s.PointerToRawData + s.Misc.VirtualSize / 2);
                     return;
                 }
             ADD_FAILURE() << "no code section";
         }},
        {"a bit in the resource directory (the type name \"FILES\")",
         [&](std::string& b) { FlipBit(b, Find(b, std::string("F\0I\0L\0E\0S\0", 10)) + 2); }},
        {"a bit in the headers (the time stamp)", [&](std::string& b) { FlipBit(b, pe + 8); }},
        {"a bit in the seal", [&](std::string& b) { FlipBit(b, 0x1C + 7); }},
        {"the last 16 bytes cut off", [&](std::string& b) { b.resize(b.size() - 16); }},
        {"bytes appended", [&](std::string& b) { b += "appended by a proxy"; }},
    };
    int row = 0;
    for (const auto& r : rows) {
        // Each row damages a fresh copy, so every run holds exactly one kind of damage.
        std::string damaged = original;
        r.damage(damaged);
        ASSERT_NE(original, damaged) << r.place;
        // Setup1, Setup2 and so on: one file per row, so no run reuses another's program.
        std::string program = Write("Setup" + std::to_string(++row), damaged);
        DWORD code = RunQuietly(program);
        // Windows may refuse a file cut short itself; then too nothing runs.
        if (code != ERROR_BAD_EXE_FORMAT || std::string(r.place).find("cut off") == std::string::npos)
            EXPECT_EQ(kDamaged, code) << r.place;
        // Checked for every row, including one Windows itself refused.
        ExpectUnchanged(r.place);
    }
}

TEST_F(DamagedSetup, TellsTheUserToDownloadItAgain)
{
    std::string damaged = fixtures::ReadFileText(kTinkerbox);
    FlipBit(damaged, MiddleOfResource(kTinkerbox, "Files", 501));
    // Started without "/S", the setup shows its message box instead of returning the code
    // silently.
    driver::Process setup = driver::Start(Write("Setup", damaged));
    HWND box = driver::WaitForMessageBox("Setup", setup.id);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(kDamagedText, driver::MessageBoxText(box));
    // The refusal comes before the product's setup dialog would open.
    EXPECT_TRUE(driver::FindWindows("Setup", "Tinkerbox Setup", setup.id).empty()) << "no dialog opens";
    driver::Command(box, IDOK);
    EXPECT_EQ(kDamaged, driver::WaitExit(setup));
    ExpectUnchanged("the dialog");
}

// Signing after the build changes the checksum, the certificate table's
// entry and appends the table: the seal leaves those out.
TEST_F(DamagedSetup, ASignedProgramInstallsAndIsRefusedWhenDamagedAfterSigning)
{
    const std::string signedProgram = fixtures::ReadFileText(kSignedTinkerbox);
    const std::string unsignedProgram = fixtures::ReadFileText(kTinkerbox);
    // Signing appends the certificate table, so a signed copy is longer than the unsigned one.
    ASSERT_GT(signedProgram.size(), unsignedProgram.size()) << "the copy is not signed";

    std::string damaged = signedProgram;
    FlipBit(damaged, MiddleOfResource(kSignedTinkerbox, "Files", 501));
    // Damage inside the signed program's payload is refused just as in the unsigned one.
    EXPECT_EQ(kDamaged, RunQuietly(Write("SignedDamaged", damaged)));
    ExpectUnchanged("signed, then damaged");

    std::string cut = signedProgram;
    cut.resize(cut.size() - 16);
    DWORD code = RunQuietly(Write("SignedCut", cut));
    // As in the first test, Windows may refuse the shortened file before setup runs.
    EXPECT_TRUE(code == kDamaged || code == ERROR_BAD_EXE_FORMAT) << code;
    ExpectUnchanged("signed, then cut short");

    // The undamaged signed copy installs quietly, and its file arrives byte for byte equal to the
    // source.
    EXPECT_EQ(0u, RunQuietly(Write("Signed", signedProgram)));
    EXPECT_EQ(fixtures::ReadFileText(fixtures::FromLinuxPath(WRENFIELD_SOURCE_DIR "/tests/products/tinkerbox/guide.txt")),
              fixtures::ReadFileText(std::string(kInstallDir) + "\\docs\\guide.txt"));
}

}  // namespace
