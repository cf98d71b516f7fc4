// The install sequence, end to end: the real setup programs, driven through
// their dialogs and message boxes, and what they leave on the machine.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

#include <shlobj.h>
#include <tlhelp32.h>

using fixtures::Exists;
using fixtures::ReadFileText;
using fixtures::WriteFileText;
using machine::ProfileLine;

namespace {

const char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() != '\\' ? folder + "\\" + name : folder + name;
}

std::string ProductBinary(const char* name)
{
    return fixtures::FromLinuxPath(WRENFIELD_PRODUCT_BINARY_DIR) + "\\" + name;
}

std::string SourceFile(const char* relative)
{
    return fixtures::FromLinuxPath(WRENFIELD_SOURCE_DIR) + "\\" + relative;
}

struct Product {
    const char* name;
    std::string setup;
    std::string caption() const { return std::string(name) + " Setup"; }
    std::string group() const { return machine::ProgramsFolder() + "\\" + name; }
};

// The folder that setup proposes for the sample: under Program Files as the
// program sees it, which for a 32-bit program on 64-bit Windows (WoW64, as
// nearly every user runs the setup program) is "Program Files (x86)". The
// test program has the bitness of the setup program it drives.
std::string ProposedFolder()
{
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    return wow64 ? "C:\\Program Files (x86)\\Fernwickhold" : "C:\\Program Files\\Fernwickhold";
}

const Product kFernwickhold = {"Fernwickhold", fixtures::FromLinuxPath(WRENFIELD_SETUP)};
const Product kTinkerbox = {"Tinkerbox", fixtures::FromLinuxPath(WRENFIELD_TINKERBOX_SETUP)};
const Product kBrokenbox = {"Brokenbox", fixtures::FromLinuxPath(WRENFIELD_BROKENBOX_SETUP)};
const Product kQuirebox = {"Quirebox", fixtures::FromLinuxPath(WRENFIELD_QUIREBOX_SETUP)};

// A setup program on screen, with the text of its dialog's edit box.
class SetupRun {
public:
    explicit SetupRun(const Product& product) : product_(product)
    {
        // The dialog of a setup that the last test ended may linger a moment
        // after its process; a new setup would take it for one still open.
        fixtures::WaitUntil([&] { return driver::FindWindows("Setup", product.caption().c_str()).empty(); });
        process_ = driver::Start(product.setup);
        dialog_ = driver::WaitForWindow("Setup", product.caption().c_str(), process_.id);
    }
    ~SetupRun() { driver::Kill(process_); }

    HWND dialog() const { return dialog_; }
    driver::Process& process() { return process_; }
    std::string typed() const { return driver::ItemText(dialog_, 1007); }
    void Type(const std::string& folder) { driver::SetItemText(dialog_, 1007, folder); }
    void PressOk() { driver::Command(dialog_, IDOK); }

    // The next message box of this setup program, or null.
    HWND WaitForBox() { return driver::WaitForMessageBox(product_.caption().c_str(), process_.id); }

    // Waits for the end; a message box on the way fails the test.
    DWORD WaitForEnd()
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < driver::kWait) {
            if (WaitForSingleObject(process_.handle, 100) == WAIT_OBJECT_0)
                return driver::WaitExit(process_);
            for (HWND box : driver::FindWindows("#32770", product_.caption().c_str())) {
                ADD_FAILURE() << "unexpected message box: " << driver::MessageBoxText(box);
                driver::Command(box, IDCANCEL);
                driver::Command(box, IDOK);
            }
        }
        return STILL_ACTIVE;
    }

private:
    const Product& product_;
    driver::Process process_;
    HWND dialog_ = NULL;
};

// Closes the sample product that setup started, once its window is up: a
// program left running would outlive the test.
void CloseStartedProduct()
{
    HWND window = driver::WaitForWindow("Fernwickhold", "Fernwickhold");
    EXPECT_NE(nullptr, window) << "the product was not started";
    machine::CloseWindows("Fernwickhold", "Fernwickhold");
}

// The executable name of the process that started process id, in lower case.
std::string ParentImageName(DWORD id)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == id)
            parent = entry.th32ParentProcessID;
    std::string name;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (parent != 0 && entry.th32ProcessID == parent)
            name = CharLowerA(entry.szExeFile);
    CloseHandle(snapshot);
    return name;
}

// Installs product into folder (the proposal when folder is empty); returns
// the folder used. The sample product, started at the end, is closed again
// unless leaveRunning.
std::string Install(const Product& product, const std::string& folder = "",
                    bool leaveRunning = false)
{
    SetupRun setup(product);
    EXPECT_NE(nullptr, setup.dialog()) << "no setup dialog";
    if (!setup.dialog())
        return "";
    if (!folder.empty())
        setup.Type(folder);
    std::string used = setup.typed();
    setup.PressOk();
    EXPECT_EQ(0u, setup.WaitForEnd()) << "setup did not end";
    if (&product == &kFernwickhold && !leaveRunning)
        CloseStartedProduct();
    return used;
}

class Installation : public ::testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }

    // Remembers a folder to remove at the end.
    const std::string& Folder(const std::string& folder)
    {
        folders_.push_back(folder);
        return folders_.back();
    }

    void CleanUp()
    {
        machine::CloseWindows("Fernwickhold", "Fernwickhold");
        for (const std::string& folder : folders_)
            fixtures::RemoveTree(folder);
        for (const Product* product : {&kFernwickhold, &kTinkerbox, &kBrokenbox, &kQuirebox}) {
            fixtures::RemoveTree(product->group());
            machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kArpKey) + product->name);
            machine::DeleteKeyTree(HKEY_CURRENT_USER, std::string("Software\\") + product->name);
        }
        machine::DeleteValue(HKEY_CURRENT_USER, kRunKey, "Fernwickhold");
        fixtures::RemoveTree(ProposedFolder());
    }

    std::vector<std::string> folders_;
};

std::vector<ProfileLine> ExpectedSampleLog(const std::string& dir)
{
    std::string group = kFernwickhold.group();
    return {
        {"Folders.del", "", ""},
        {"Folders.del", "Path1", dir},
        {"Folders.del", "Nuke1", "yes"},
        {"Folders.del", "Path2", group},
        {"Folders.del", "Nuke2", "empty"},
        {"Shortcuts", "", ""},
        {"Shortcuts", "Link1", group + "\\Uninstall Fernwickhold.lnk"},
        {"Shortcuts", "Link2", group + "\\Fernwickhold.lnk"},
        {"Shortcuts", "Link3", group + "\\Fernwickhold Help.lnk"},
        {"Shortcuts", "Link4", group + "\\ReadMe.lnk"},
        {"Uninstall", "", ""},
        {"Uninstall", "WaitFor", Join(dir, "Fernwickhold.exe")},
        {"App", "", ""},
        {"App", "Name", "Fernwickhold"},
        {"Registry.del", "", ""},
        {"Registry.del", "Key1", "HKCU"},
        {"Registry.del", "SubKey1", "Software\\Fernwickhold"},
        {"Registry.del", "Key2", "HKCU"},
        {"Registry.del", "SubKey2", kRunKey},
        {"Registry.del", "Value2", "Fernwickhold"},
        {"Registry.del", "Key3", "HKLM"},
        {"Registry.del", "SubKey3", std::string(kArpKey) + "Fernwickhold"},
        {"Files", "", ""},
        {"Files", "1", "Fernwickhold.exe"},
        {"Files", "2", "Fernwickhold.chm"},
        {"Files", "3", "ReadMe.doc"},
    };
}

// The log of a product with a program group, the uninstaller's shortcut and
// one more named link, a key of its own under HKCU and its Add/Remove
// Programs entry, waiting for mainFile, that installs files.
std::vector<ProfileLine> ExpectedPlainLog(const Product& product, const std::string& dir,
                                          const std::string& mainFile, const std::vector<std::string>& files,
                                          const std::string& link)
{
    std::string name = product.name;
    std::vector<ProfileLine> lines = {
        {"Folders.del", "", ""},
        {"Folders.del", "Path1", dir},
        {"Folders.del", "Nuke1", "yes"},
        {"Folders.del", "Path2", product.group()},
        {"Folders.del", "Nuke2", "empty"},
        {"Shortcuts", "", ""},
        {"Shortcuts", "Link1", product.group() + "\\Uninstall " + name + ".lnk"},
        {"Shortcuts", "Link2", product.group() + "\\" + link + ".lnk"},
        {"Uninstall", "", ""},
        {"Uninstall", "WaitFor", Join(dir, mainFile)},
        {"App", "", ""},
        {"App", "Name", name},
        {"Registry.del", "", ""},
        {"Registry.del", "Key1", "HKCU"},
        {"Registry.del", "SubKey1", "Software\\" + name},
        {"Registry.del", "Key2", "HKLM"},
        {"Registry.del", "SubKey2", std::string(kArpKey) + name},
        {"Files", "", ""},
    };
    for (size_t i = 0; i < files.size(); i++)
        lines.push_back({"Files", std::to_string(i + 1), files[i]});
    return lines;
}

void ExpectLog(const std::vector<ProfileLine>& expected, const std::string& path)
{
    std::vector<ProfileLine> actual = machine::ReadProfile(path);
    ASSERT_EQ(expected.size(), actual.size()) << "lines of " << path;
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_TRUE(expected[i] == actual[i])
            << "line " << i + 1 << ": [" << actual[i].section << "] " << actual[i].key << "="
            << actual[i].value << ", expected [" << expected[i].section << "] " << expected[i].key
            << "=" << expected[i].value;
}

void ExpectSameFile(const std::string& expected, const std::string& actual)
{
    std::string want = ReadFileText(expected);
    ASSERT_FALSE(want.empty()) << "no source " << expected;
    EXPECT_TRUE(want == ReadFileText(actual)) << actual << " differs from " << expected;
}

void ExpectShortcut(const std::string& link, const std::string& target,
                    const std::string& arguments, const std::string& description)
{
    machine::Shortcut shortcut = machine::ReadShortcut(link);
    ASSERT_TRUE(shortcut.loaded) << "no shortcut " << link;
    EXPECT_EQ(0, _stricmp(target.c_str(), shortcut.target.c_str()))
        << link << " aims at " << shortcut.target;
    EXPECT_EQ(arguments, shortcut.arguments) << link;
    EXPECT_EQ(description, shortcut.description) << link;
}

void ExpectString(HKEY root, const std::string& key, const char* name, const std::string& text)
{
    machine::RegistryValue value = machine::ReadValue(root, key, name);
    ASSERT_TRUE(value.present) << key << " " << name;
    EXPECT_EQ((DWORD)REG_SZ, value.type) << name;
    EXPECT_EQ(text + '\0', value.data) << name << " with its terminating zero";
}

void ExpectDword(HKEY root, const std::string& key, const char* name, DWORD number)
{
    machine::RegistryValue value = machine::ReadValue(root, key, name);
    ASSERT_TRUE(value.present) << key << " " << name;
    EXPECT_EQ((DWORD)REG_DWORD, value.type) << name;
    EXPECT_EQ(std::string((const char*)&number, sizeof number), value.data) << name;
}

DWORD FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
    return data.nFileSizeLow;
}

// The entry in the system's list of programs, besides its name and command.
void ExpectProgramsEntry(const std::string& product, const std::string& mainFile, const std::string& dir,
                         const std::vector<std::string>& payload)
{
    std::string arp = std::string(kArpKey) + product;
    ExpectString(HKEY_LOCAL_MACHINE, arp, "DisplayIcon", Join(dir, mainFile));
    ExpectString(HKEY_LOCAL_MACHINE, arp, "InstallLocation", dir);
    DWORD bytes = 0;
    for (const std::string& file : payload) bytes += FileSize(Join(dir, file));
    ExpectDword(HKEY_LOCAL_MACHINE, arp, "EstimatedSize", (bytes + 1023) / 1024);
    ExpectDword(HKEY_LOCAL_MACHINE, arp, "NoModify", 1);
    ExpectDword(HKEY_LOCAL_MACHINE, arp, "NoRepair", 1);
}

TEST_F(Installation, InstallsTheSampleProductCompletely)
{
    struct {
        std::string typed;   // empty: the proposal, under Program Files
        std::string remove;  // what the test removes afterwards
    } cases[] = {
        {"", ProposedFolder()},
        {"C:\\Fern Wick Apps\\Fern hold", "C:\\Fern Wick Apps"},
        {"C:\\FernTrail\\", "C:\\FernTrail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed folder: " + (c.typed.empty() ? std::string("(proposal)") : c.typed));
        Folder(c.remove);
        std::vector<std::string> staging = machine::StagingFiles();
        std::string dir = Install(kFernwickhold, c.typed, true);
        if (c.typed.empty())
            EXPECT_EQ(ProposedFolder(), dir);
        // Recorded in one spelling, without a trailing backslash.
        while (dir.size() > 3 && dir.back() == '\\')
            dir.pop_back();
        std::string log = Join(dir, "Uninst.ini");
        ExpectLog(ExpectedSampleLog(dir), log);

        ExpectSameFile(ProductBinary("Fernwickhold.exe"), Join(dir, "Fernwickhold.exe"));
        ExpectSameFile(ProductBinary("Fernwickhold.chm"), Join(dir, "Fernwickhold.chm"));
        ExpectSameFile(SourceFile("products\\fernwickhold\\ReadMe.doc"), Join(dir, "ReadMe.doc"));
        ExpectSameFile(fixtures::FromLinuxPath(WRENFIELD_UNINST), Join(dir, "Uninst.exe"));

        std::string group = kFernwickhold.group();
        ExpectShortcut(group + "\\Fernwickhold.lnk", Join(dir, "Fernwickhold.exe"), "", "Fernwickhold");
        ExpectShortcut(group + "\\Fernwickhold Help.lnk", Join(dir, "Fernwickhold.chm"), "",
                       "Fernwickhold Help");
        ExpectShortcut(group + "\\ReadMe.lnk", Join(dir, "ReadMe.doc"), "", "ReadMe");
        ExpectShortcut(group + "\\Uninstall Fernwickhold.lnk", Join(dir, "Uninst.exe"), log,
                       "Uninstall Fernwickhold");

        std::string arp = std::string(kArpKey) + "Fernwickhold";
        ExpectString(HKEY_LOCAL_MACHINE, arp, "DisplayName", "Fernwickhold");
        ExpectString(HKEY_LOCAL_MACHINE, arp, "UninstallString",
                     "\"" + Join(dir, "Uninst.exe") + "\" " + log);
        ExpectString(HKEY_LOCAL_MACHINE, arp, "DisplayVersion", "1.0.5");
        ExpectString(HKEY_LOCAL_MACHINE, arp, "Publisher", "Fernwick Works");
        ExpectProgramsEntry("Fernwickhold", "Fernwickhold.exe", dir,
                            {"Fernwickhold.exe", "Fernwickhold.chm", "ReadMe.doc"});

        // Started once, with "/s".
        ASSERT_NE(nullptr, driver::WaitForWindow("Fernwickhold", "Fernwickhold"))
            << "the product was not started";
        std::vector<HWND> started = driver::FindWindows("Fernwickhold", "Fernwickhold");
        ASSERT_EQ(1u, started.size());
        // Started by the desktop's shell, not as a child of the elevated setup.
        DWORD productId = 0;
        GetWindowThreadProcessId(started[0], &productId);
        EXPECT_EQ("explorer.exe", ParentImageName(productId));
        machine::RegistryValue line =
            machine::ReadValue(HKEY_CURRENT_USER, "Software\\Fernwickhold", "LastCommandLine");
        EXPECT_EQ(std::string("/s") + '\0', line.data);

        EXPECT_EQ(staging, machine::StagingFiles()) << "a staging file was left behind";
        CleanUp();
    }
}

TEST_F(Installation, TheUninstallCommandStartsTheUninstallerEvenWithADecoyProgram)
{
    // Unquoted, "C:\Program Files\..." would start C:\Program.exe.
    const std::string decoy = "C:\\Program.exe";
    ASSERT_TRUE(CopyFileA(ProductBinary("Fernwickhold.exe").c_str(), decoy.c_str(), FALSE));
    std::string dir = Install(kFernwickhold);

    machine::RegistryValue command = machine::ReadValue(
        HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Fernwickhold", "UninstallString");
    ASSERT_TRUE(command.present);
    driver::Process uninstaller = driver::StartCommandLine(command.data.c_str());
    ASSERT_NE(nullptr, uninstaller.handle) << "CreateProcess refused " << command.data;
    char image[MAX_PATH] = {};
    DWORD size = sizeof image;
    QueryFullProcessImageNameA(uninstaller.handle, 0, image, &size);
    EXPECT_EQ(0, _stricmp(Join(dir, "Uninst.exe").c_str(), image)) << "started " << image;
    // It asks about this product only if it received the log's path.
    HWND box = driver::WaitForMessageBox(kFernwickhold.caption().c_str(), uninstaller.id);
    ASSERT_NE(nullptr, box) << "the uninstaller did not find the log";
    EXPECT_EQ("Are you sure you want to uninstall Fernwickhold?", driver::MessageBoxText(box));
    driver::Command(box, IDNO);
    EXPECT_EQ(1602u, driver::WaitExit(uninstaller));
    DeleteFileA(decoy.c_str());
}

// An earlier install in dir whose product runs: the real program started
// from its main file there, with its window.
driver::Process EarlierInstallRunning(const std::string& dir)
{
    CreateDirectoryA(dir.c_str(), NULL);
    WriteFileText(Join(dir, "Uninst.ini"), "[App]\r\nName=Fernwickhold\r\n");
    machine::RecordInstall("Fernwickhold", dir);
    driver::Process product = driver::StartFrom(ProductBinary("Fernwickhold.exe"), Join(dir, "Fernwickhold.exe"));
    EXPECT_NE(nullptr, driver::WaitForWindow("Fernwickhold", "Fernwickhold", product.id));
    return product;
}

TEST_F(Installation, WaitsWhileTheProductRuns)
{
    const std::string& dir = Folder("C:\\FernRunning");
    const std::string earlierLog = "[App]\r\nName=Fernwickhold\r\n";
    // The product runs from the folder: the prompt comes, and again after OK.
    driver::Process product = EarlierInstallRunning(dir);
    {
        SetupRun setup(kFernwickhold);
        ASSERT_NE(nullptr, setup.dialog());
        ASSERT_EQ(dir, setup.typed()) << "the earlier install's folder is proposed";
        setup.PressOk();
        const char* prompt =
            "You must close the currently running version of Fernwickhold to continue with "
            "setup.\nPress OK after you have closed it, or Cancel to quit setup.";
        HWND box = setup.WaitForBox();
        ASSERT_NE(nullptr, box) << "no wait prompt";
        EXPECT_EQ(prompt, driver::MessageBoxText(box));
        driver::Command(box, IDOK);
        ASSERT_TRUE(driver::WaitGone(box));
        box = setup.WaitForBox();
        ASSERT_NE(nullptr, box) << "no second prompt while the product still runs";
        EXPECT_EQ(earlierLog, ReadFileText(Join(dir, "Uninst.ini"))) << "changed before the wait ended";

        // Closed, then OK: the installation goes on.
        machine::CloseWindows("Fernwickhold", "Fernwickhold");
        EXPECT_EQ(0u, driver::WaitExit(product));
        driver::Command(box, IDOK);
        EXPECT_EQ(0u, setup.WaitForEnd());
        EXPECT_NE(earlierLog, ReadFileText(Join(dir, "Uninst.ini")));
        CloseStartedProduct();
    }
    CleanUp();

    // Cancel at the prompt ends setup and changes nothing.
    product = EarlierInstallRunning(dir);
    {
        SetupRun setup(kFernwickhold);
        ASSERT_NE(nullptr, setup.dialog());
        setup.PressOk();
        HWND box = setup.WaitForBox();
        ASSERT_NE(nullptr, box);
        driver::Command(box, IDCANCEL);
        EXPECT_EQ(1602u, driver::WaitExit(setup.process()));
        EXPECT_EQ(earlierLog, ReadFileText(Join(dir, "Uninst.ini")));
        EXPECT_FALSE(Exists(kFernwickhold.group()));
    }
    machine::CloseWindows("Fernwickhold", "Fernwickhold");
    driver::WaitExit(product);
    CleanUp();

    // The same program running from anywhere else is not the product running.
    product = driver::Start(ProductBinary("Fernwickhold.exe"));
    ASSERT_NE(nullptr, driver::WaitForWindow("Fernwickhold", "Fernwickhold", product.id));
    {
        SetupRun setup(kFernwickhold);
        ASSERT_NE(nullptr, setup.dialog());
        std::string proposed = Folder(setup.typed());
        setup.PressOk();
        EXPECT_EQ(0u, setup.WaitForEnd()) << "setup waited for a program that is not the installed one";
        EXPECT_TRUE(Exists(Join(proposed, "Uninst.ini")));
        CloseStartedProduct();
    }
    machine::CloseWindows("Fernwickhold", "Fernwickhold");
    driver::WaitExit(product);
}

// The product runs while a process runs its main file, whatever its window.
TEST_F(Installation, AProcessOfTheMainFileCountsAsRunning)
{
    const std::string& dir = Folder("C:\\FernReadOnly");
    CreateDirectoryA(dir.c_str(), NULL);
    WriteFileText(Join(dir, "Uninst.ini"), "[App]\r\nName=Fernwickhold\r\n");
    machine::RecordInstall("Fernwickhold", dir);
    driver::Process product = driver::StartFrom(fixtures::FromLinuxPath(WRENFIELD_LINGER), Join(dir, "Fernwickhold.exe"));
    ASSERT_NE(nullptr, product.handle);
    const std::string old = ReadFileText(Join(dir, "Fernwickhold.exe"));

    SetupRun setup(kFernwickhold);
    ASSERT_NE(nullptr, setup.dialog());
    setup.Type(dir);
    setup.PressOk();
    HWND box = setup.WaitForBox();
    ASSERT_NE(nullptr, box) << "no wait prompt for a read-only main file";
    driver::Command(box, IDCANCEL);
    EXPECT_EQ(1602u, driver::WaitExit(setup.process()));
    EXPECT_TRUE(old == ReadFileText(Join(dir, "Fernwickhold.exe")));
    driver::Kill(product);
}

// The refusals of a typed folder, each with its own text and only OK.
enum Refusal { NotValid, Empty, NotFull, Root, TooLong, Shared };

std::string RefusalText(Refusal refusal, const std::string& folder)
{
    switch (refusal) {
    case NotValid:
        return "The directory you entered is not a valid name.";
    case Empty:
        return "Please enter the directory you wish to install this program in.";
    case NotFull:
        return "Please enter a full path, beginning with a drive (such as C:\\) or a network share "
               "(such as \\\\server\\share\\).";
    case Root:
        return "Setup cannot install into the root of a drive or network share. Please choose a "
               "directory of its own for this program.";
    case TooLong:
        return "The directory you entered is too long. Please choose one of at most 190 characters.";
    case Shared:
        return "Setup cannot install into " + folder +
               ": it holds much more than this program, and uninstalling would remove it with "
               "everything in it. Please choose a directory of its own for this program.";
    }
    return "";
}

TEST_F(Installation, RefusesFoldersWhoseRemovalWouldTakeMoreThanTheProduct)
{
    using machine::SpecialFolder;
    std::string profile = SpecialFolder(CSIDL_PROFILE);
    // Not made: setup would install there if it took the folder.
    const std::string otherProfile = Folder(machine::Parent(profile) + "\\wrf-other-user");
    const struct {
        std::string folder;
        Refusal refusal;
    } refused[] = {
        {"C:\\Fern|hold", NotValid},  // the seven characters: its own message
        {"", Empty},
        {"Fernwickhold", NotFull},
        {"C:Fernwickhold", NotFull},
        {"C:\\", Root},  // 5
        {"\\\\server\\share", Root},
        {"\\\\server\\share\\", Root},
        // The sample's names leave any folder setup accepts at all: 190 characters.
        {"C:\\" + std::string(188, 'f'), TooLong},  // 191 characters
        {"C:\\windows", Shared},
        {"C:\\windows\\system32", Shared},  // 10
        {"C:\\Program Files", Shared},
        {"C:\\Program Files\\", Shared},
        {"C:\\Program Files\\..", Root},
        {machine::Parent(profile), Shared},  // the profiles' folder
        {profile, Shared},  // 15
        {SpecialFolder(CSIDL_DESKTOPDIRECTORY), Shared},
        {SpecialFolder(CSIDL_PERSONAL), Shared},
        {machine::ProgramsFolder(), Shared},
        {"c:\\PROGRAM FILES", Shared},
        // Device and raw forms, administrative shares and streams reach
        // folders that names cannot be compared with. (Wine has no
        // administrative shares; on Windows these are C:\windows.)
        {"\\\\.\\C:\\windows", NotFull},  // 20
        {"\\\\?\\C:\\windows", NotValid},
        {"\\\\?\\UNC\\localhost\\C$\\windows", NotValid},
        {"\\\\localhost\\C$\\windows", NotFull},
        {"\\\\localhost\\ADMIN$", NotFull},
        {"C:\\windows::$INDEX_ALLOCATION", NotFull},  // 25
        // The folders of all programs and all users
        {SpecialFolder(CSIDL_COMMON_APPDATA), Shared},
        {SpecialFolder(CSIDL_PROGRAM_FILES_COMMON), Shared},
        {SpecialFolder(CSIDL_PROGRAM_FILES_COMMONX86), Shared},
        {machine::Parent(SpecialFolder(CSIDL_COMMON_DOCUMENTS)), Shared},  // Public
        {otherProfile, Shared},  // 30
        {machine::TempFolder(), Shared},
        {machine::Parent(machine::TempFolder()), Shared},
        {SpecialFolder(CSIDL_APPDATA), Shared},
        {SpecialFolder(CSIDL_LOCAL_APPDATA), Shared},
        {SpecialFolder(CSIDL_FONTS), Shared},  // 35
        {SpecialFolder(CSIDL_STARTUP), Shared},
        {SpecialFolder(CSIDL_MYPICTURES), Shared},
        // The 64-bit Program Files, which a 32-bit setup on 64-bit Windows
        // learns only from its environment.
        {machine::Environment("ProgramW6432", "C:\\Program Files"), Shared},
        {machine::Environment("CommonProgramW6432", "C:\\Program Files\\Common Files"), Shared},
    };
    SetupRun setup(kFernwickhold);
    ASSERT_NE(nullptr, setup.dialog());
    int row = 0;
    for (const auto& r : refused) {
        row++;
        const std::string& folder = r.folder;
        if (folder.empty() && r.refusal != Empty) {
            ADD_FAILURE() << "row " << row << ": the platform has no such folder";
            continue;
        }
        setup.Type(folder);
        setup.PressOk();
        HWND box = setup.WaitForBox();
        ASSERT_NE(nullptr, box) << "row " << row << ": no refusal for " << folder;
        // The exact text: the question about a folder holding other data
        // would take an OK press too, and answer No.
        EXPECT_EQ(RefusalText(r.refusal, folder), driver::MessageBoxText(box)) << "row " << row;
        driver::Command(box, IDOK);
        ASSERT_TRUE(driver::WaitGone(box)) << "row " << row;
        EXPECT_TRUE(IsWindow(setup.dialog())) << "row " << row;
        EXPECT_EQ(folder, setup.typed()) << "row " << row;
        EXPECT_FALSE(Exists(kFernwickhold.group())) << "row " << row;
        if (!folder.empty())
            EXPECT_FALSE(Exists(Join(folder, "Uninst.ini"))) << "row " << row << ": " << folder;
    }
    EXPECT_FALSE(Exists(otherProfile));
    EXPECT_FALSE(Exists("C:\\" + std::string(188, 'f')));
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Fernwickhold"));

    // 190 characters still fit; the log starts at the first entry.
    const std::string& dir = Folder("C:\\" + std::string(187, 'f'));
    setup.Type(dir);
    setup.PressOk();
    EXPECT_EQ(0u, setup.WaitForEnd());
    CloseStartedProduct();
    ExpectLog(ExpectedSampleLog(dir), Join(dir, "Uninst.ini"));
}

TEST_F(Installation, InstallsOverAnEarlierInstallation)
{
    const std::string& dir = Folder("C:\\FernAgain");
    Install(kFernwickhold, dir);
    std::string group = kFernwickhold.group();
    WriteFileText(group + "\\extra.txt", "put there by the user");
    WriteFileText(Join(dir, "Register.txt"), "obsolete");
    WriteFileText(Join(dir, "Readme.txt"), "obsolete");
    WriteFileText(Join(dir, "Fernwickhold.chm"), "an older help file");
    // Rows the new install does not write. Folder rows are setup's record
    // of what it made, and this run writes its own; registry rows name
    // what the product may have made, and stay named where they are the
    // product's own (a row of an older setup that names more is dropped).
    std::string log = Join(dir, "Uninst.ini");
    WritePrivateProfileStringA("Folders.del", "Path2", "stale", log.c_str());
    WritePrivateProfileStringA("Folders.del", "Path3", "C:\\users", log.c_str());
    WritePrivateProfileStringA("Folders.del", "Nuke3", "yes", log.c_str());
    WritePrivateProfileStringA("Registry.del", "Value1", "stale", log.c_str());
    WritePrivateProfileStringA("Registry.del", "Key4", "HKLM", log.c_str());
    WritePrivateProfileStringA("Registry.del", "SubKey4", "Software\\Stale", log.c_str());
    WritePrivateProfileStringA("Registry.del", "Key5", "HKLM", log.c_str());
    WritePrivateProfileStringA("Registry.del", "SubKey5", "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application",
                               log.c_str());
    WritePrivateProfileStringA("Registry.del", "Key6", "HKCR", log.c_str());
    WritePrivateProfileStringA("Registry.del", "SubKey6", "*\\shellex\\ContextMenuHandlers", log.c_str());
    WritePrivateProfileStringA("Registry.del", "Key7", "HKLM", log.c_str());
    WritePrivateProfileStringA("Registry.del", "SubKey7", "Software\\Fernwickhold\\Stale", log.c_str());
    // As an earlier version's setup would have vouched for them.
    machine::RecordInstall("Fernwickhold", dir);

    Install(kFernwickhold, dir);
    // An earlier group is never removed as a whole: what else lies there stays.
    EXPECT_TRUE(Exists(group + "\\extra.txt"));
    EXPECT_TRUE(Exists(group + "\\Fernwickhold.lnk"));
    EXPECT_FALSE(Exists(Join(dir, "Register.txt")));
    EXPECT_FALSE(Exists(Join(dir, "Readme.txt")));
    ExpectSameFile(ProductBinary("Fernwickhold.chm"), Join(dir, "Fernwickhold.chm"));
    std::vector<ProfileLine> expected = ExpectedSampleLog(dir);
    auto files = std::find(expected.begin(), expected.end(), ProfileLine{"Files", "", ""});
    expected.insert(files, {{"Registry.del", "Key4", "HKCU"},
                            {"Registry.del", "SubKey4", "Software\\Fernwickhold"},
                            {"Registry.del", "Value4", "stale"},
                            {"Registry.del", "Key5", "HKLM"},
                            {"Registry.del", "SubKey5", "Software\\Fernwickhold\\Stale"}});
    ExpectLog(expected, log);
    ExpectString(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Fernwickhold", "UninstallString",
                 "\"" + Join(dir, "Uninst.exe") + "\" " + Join(dir, "Uninst.ini"));
}

TEST_F(Installation, AsksBeforeInstallingIntoAFolderHoldingOtherData)
{
    const std::string& dir = Folder("C:\\Foreign Data");
    CreateDirectoryA(dir.c_str(), NULL);
    WriteFileText(Join(dir, "mine.txt"), "not the product's");

    SetupRun setup(kFernwickhold);
    ASSERT_NE(nullptr, setup.dialog());
    setup.Type(dir);
    setup.PressOk();
    HWND box = setup.WaitForBox();
    ASSERT_NE(nullptr, box) << "no question for a folder holding other data";
    EXPECT_NE(std::string::npos, driver::MessageBoxText(box).find("not empty"));
    driver::Command(box, IDNO);
    ASSERT_TRUE(driver::WaitGone(box));
    EXPECT_TRUE(IsWindow(setup.dialog()));
    EXPECT_EQ(dir, setup.typed());
    EXPECT_FALSE(Exists(Join(dir, "Uninst.ini")));
    EXPECT_FALSE(Exists(kFernwickhold.group()));

    setup.PressOk();
    box = setup.WaitForBox();
    ASSERT_NE(nullptr, box);
    driver::Command(box, IDYES);
    EXPECT_EQ(0u, setup.WaitForEnd());
    CloseStartedProduct();
    EXPECT_TRUE(Exists(Join(dir, "Fernwickhold.exe")));
    EXPECT_EQ("not the product's", ReadFileText(Join(dir, "mine.txt")));
}

TEST_F(Installation, ASecondProductWithSubFolderNoShortcutAndNothingStarted)
{
    const std::string& dir = Folder("C:\\Tinkerbox");
    Install(kTinkerbox, dir);
    ExpectSameFile(SourceFile("tests\\products\\tinkerbox\\guide.txt"), Join(dir, "docs\\guide.txt"));
    ExpectSameFile(SourceFile("tests\\products\\tinkerbox\\tinker.txt"), Join(dir, "tinker.txt"));
    std::string group = kTinkerbox.group();
    ExpectShortcut(group + "\\Tinker Notes.lnk", Join(dir, "tinker.txt"), "", "Tinker Notes");
    EXPECT_TRUE(Exists(group + "\\Uninstall Tinkerbox.lnk"));
    EXPECT_FALSE(Exists(group + "\\.lnk"));
    // Its manifest names no version or publisher: the entry shows none.
    ExpectProgramsEntry("Tinkerbox", "tinker.txt", dir, {"docs\\guide.txt", "tinker.txt"});
    EXPECT_FALSE(machine::ReadValue(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Tinkerbox", "DisplayVersion").present);
    EXPECT_FALSE(machine::ReadValue(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Tinkerbox", "Publisher").present);
    ExpectLog(ExpectedPlainLog(kTinkerbox, dir, "tinker.txt", {"docs\\guide.txt", "tinker.txt"}, "Tinker Notes"),
              Join(dir, "Uninst.ini"));
}

TEST_F(Installation, FolderRowsInstallTheFilesTheirPatternsTake)
{
    const std::string& dir = Folder("C:\\Quirebox");
    Install(kQuirebox, dir);
    // Installed name, then source below tests\products\quirebox.
    const std::vector<std::pair<std::string, std::string>> taken = {
        {"quire.txt", "quire.txt"},
        {"Manual\\en\\deep\\notes.htm", "manual\\en\\deep\\notes.htm"},
        {"Manual\\en\\intro.htm", "manual\\en\\intro.htm"},
        {"Manual\\index.htm", "manual\\index.htm"},
        {"Manual\\style.css", "manual\\style.css"},
        {"maps\\north.map", "data\\maps\\north.map"},
        {"settings.ini", "data\\settings.ini"},
    };
    std::vector<std::string> payload;
    for (const auto& [name, source] : taken) {
        ExpectSameFile(SourceFile(("tests\\products\\quirebox\\" + source).c_str()), Join(dir, name));
        payload.push_back(name);
    }
    // Left out by the patterns: not included, excluded, or a backup.
    for (const char* name : {"Manual\\old", "Manual\\images", "Manual\\en\\print.css", "maps\\north.map.bak",
                             "settings.ini.bak", "data"})
        EXPECT_FALSE(Exists(Join(dir, name))) << name;
    std::string group = kQuirebox.group();
    ExpectShortcut(group + "\\Quire Notes.lnk", Join(dir, "quire.txt"), "", "Quire Notes");
    ExpectProgramsEntry("Quirebox", "quire.txt", dir, payload);
    ExpectLog(ExpectedPlainLog(kQuirebox, dir, "quire.txt", payload, "Quire Notes"), Join(dir, "Uninst.ini"));
}

TEST_F(Installation, KeepsTheOldFileWhenItsResourceCannotBeExpanded)
{
    const std::string& dir = Folder("C:\\Brokenbox");
    CreateDirectoryA(dir.c_str(), NULL);
    WriteFileText(Join(dir, "Uninst.ini"), "[App]\r\nName=Brokenbox\r\n");
    machine::RecordInstall("Brokenbox", dir);
    // The old main program is a real one, so that a start would show.
    std::string old = Join(dir, "Brokenbox.exe");
    ASSERT_TRUE(CopyFileA(ProductBinary("Fernwickhold.exe").c_str(), old.c_str(), FALSE));
    std::vector<std::string> staging = machine::StagingFiles();

    SetupRun setup(kBrokenbox);
    ASSERT_NE(nullptr, setup.dialog());
    setup.Type(dir);
    setup.PressOk();
    HWND box = setup.WaitForBox();
    ASSERT_NE(nullptr, box) << "no message about the file that failed";
    EXPECT_NE(std::string::npos, driver::MessageBoxText(box).find("Brokenbox.exe"));
    EXPECT_EQ(std::string::npos, driver::MessageBoxText(box).find("notes.txt"));
    driver::Command(box, IDOK);
    // Not 0: the install the user asked for is not complete.
    EXPECT_EQ(6u, driver::WaitExit(setup.process()));

    ExpectSameFile(ProductBinary("Fernwickhold.exe"), old);
    // Not started: a running program could not be opened for exclusive writing.
    HANDLE file = CreateFileA(old.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file) << "the product was started";
    CloseHandle(file);
    EXPECT_TRUE(driver::FindWindows("Fernwickhold", "Fernwickhold").empty());
    // The rest went on, so that the user can remove what was installed.
    ExpectSameFile(SourceFile("tests\\products\\brokenbox\\notes.txt"), Join(dir, "notes.txt"));
    EXPECT_TRUE(Exists(Join(dir, "Uninst.exe")));
    EXPECT_TRUE(machine::KeyExists(HKEY_LOCAL_MACHINE, std::string(kArpKey) + "Brokenbox"));
    EXPECT_EQ(staging, machine::StagingFiles());
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(Join(dir, "osf*.tmp").c_str(), &entry);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search) << "a partly expanded file was left behind";
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

}  // namespace
