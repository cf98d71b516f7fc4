// Libraries planted where the programs run from: beside Setup.exe in a
// Downloads folder, and in the user's temporary folder, where the
// uninstaller's second phase once ran (it now runs from a new folder in the
// Windows folder's, which the test checks). Whatever the programs load,
// directly or through the system's own libraries, must come from the system
// folder: a planted library would run elevated before or inside the install.
//
// Wine differs from Windows here: it prefers its own built-in library for a
// name it implements, wherever a file of that name lies. Overrides
// "native,builtin" give the programs Windows' order for the planted names, and
// a first test shows that a library of each name planted beside a program is
// then really loaded. Names that Wine's own libraries import at load time
// (ucrtbase, win32u, kernelbase, sechost, imm32, ...) are left out: they
// would show Wine's loader, not ours. uxtheme and version are in: Wine's
// user32 loads them, and a program that imported user32 at load time loaded
// them from beside itself before its first line. The programs import KERNEL32
// alone and load user32 only once the search is restricted. And one name is Wine's own:
// "null", which Wine's user32 looks for by name beside the program once the
// first window opens (the tests' prefix names the null display driver). It
// stands for the libraries that Windows' own libraries load by name while
// the program runs, and shows the programs' DLL directories at work.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

using fixtures::Exists;

namespace {

const char* const kPlanted[] = {
    "lz32", "dwmapi", "propsys", "cryptbase", "profapi",  // 5
    "userenv", "ntmarta", "msi", "wininet", "cryptsp",    // 10
    "wtsapi32", "secur32", "netapi32", "winmm", "mpr",    // 15
    "apphelp", "sspicli", "linkinfo", "riched20", "null",  // 20
    "uxtheme", "version",
};

const char kCaption[] = "Fernwickhold Setup";
const char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string MarkerLibrary()
{
    return fixtures::FromLinuxPath(WRENFIELD_MARKER_DLL);
}

// Windows' search order for every planted name in the programs started from
// here, through Wine's overrides in the registry: a child takes the variable
// WINEDLLOVERRIDES from the environment that started Wine, not from the one
// its parent hands it, so the variable cannot reach it.
class NativeFirst {
public:
    NativeFirst()
    {
        HKEY key;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kOverrides, 0, NULL, 0, KEY_SET_VALUE, NULL,
                                                 &key, NULL));
        for (const char* name : kPlanted) {
            saved_.emplace_back(new fixtures::SavedRegistryValue(HKEY_CURRENT_USER, kOverrides, name));
            RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)"native,builtin", 15);
        }
        RegCloseKey(key);
    }

private:
    static constexpr const char* kOverrides = "Software\\Wine\\DllOverrides";
    std::vector<std::unique_ptr<fixtures::SavedRegistryValue>> saved_;
};

// Copies of the marker library under the planted names in a folder; removed
// again at the end.
class PlantedLibraries {
public:
    explicit PlantedLibraries(const std::string& folder)
    {
        for (const char* name : kPlanted) {
            std::string path = folder + (folder.back() == '\\' ? "" : "\\") + name + ".dll";
            EXPECT_TRUE(CopyFileA(MarkerLibrary().c_str(), path.c_str(), FALSE)) << "cannot plant " << path;
            paths_.push_back(path);
        }
    }
    ~PlantedLibraries()
    {
        for (const std::string& path : paths_)
            DeleteFileA(path.c_str());
    }

private:
    std::vector<std::string> paths_;
};

// The markers left in the folder (and at the root of C:, where a program
// without the tests' environment would leave them): "name.dll: programs".
std::vector<std::string> Markers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& where : {folder, std::string("C:")}) {
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((where + "\\*.ran").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            std::string name = entry.cFileName;
            std::string programs = fixtures::ReadFileText(where + "\\" + name);
            for (char& c : programs)
                if (c == '\r' || c == '\n')
                    c = ' ';
            found.push_back(name.substr(0, name.size() - 4) + " ran in " + programs);
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    return found;
}

void ClearMarkers(const std::string& folder)
{
    for (const std::string& where : {folder, std::string("C:")}) {
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((where + "\\*.ran").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do
            DeleteFileA((where + "\\" + entry.cFileName).c_str());
        while (FindNextFileA(search, &entry));
        FindClose(search);
    }
}

std::string Listed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// The proof that the test below can see an attack: a library of each planted
// name, beside a program that loads it by name, runs with the overrides and
// the environment that the programs started from here get.
TEST(PlantedLibraries, EachNameRunsWhenLoadedFromBesideAProgram)
{
    fixtures::ScratchFolder markers("markers");
    ClearMarkers(markers.path());
    fixtures::ScratchFolder folder("probe");
    std::string probe = folder / "probe.exe";
    ASSERT_TRUE(CopyFileA(fixtures::FromLinuxPath(WRENFIELD_PLANTING_PROBE).c_str(), probe.c_str(), FALSE));
    PlantedLibraries planted(folder.path());
    NativeFirst overrides;
    fixtures::SavedVariable where("WRENFIELD_MARKERS", markers.path());
    int row = 0;
    for (const char* name : kPlanted) {
        row++;
        std::string library = std::string(name) + ".dll";
        driver::Process process = driver::Start(probe, library);
        EXPECT_EQ(0u, driver::WaitExit(process)) << "row " << row << ": the probe could not load " << library;
        EXPECT_TRUE(Exists(markers / (library + ".ran")))
            << "row " << row << ": Wine did not load the planted " << library
            << " from beside the program: the test below could not see an attack through it";
    }
}

class Planting : public ::testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }
    void CleanUp()
    {
        machine::CloseWindows("Fernwickhold", "Fernwickhold");
        if (!folder_.empty())
            fixtures::RemoveTree(folder_);
        fixtures::RemoveTree(machine::ProgramsFolder() + "\\Fernwickhold");
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Fernwickhold");
        machine::DeleteValue(HKEY_CURRENT_USER, kRunKey, "Fernwickhold");
    }
    std::string folder_;
};

TEST_F(Planting, NoPlantedLibraryRunsDuringInstallOrUninstall)
{
    fixtures::ScratchFolder markers("markers");
    ClearMarkers(markers.path());
    // A folder of its own: the prefix's Downloads is a link to the Linux home.
    fixtures::ScratchFolder downloads("Downloads");
    std::string setupPath = downloads / "Setup.exe";
    ASSERT_TRUE(CopyFileA(fixtures::SetupProgram().c_str(), setupPath.c_str(), FALSE));
    PlantedLibraries besideSetup(downloads.path());
    PlantedLibraries inTemp(machine::TempFolder());
    NativeFirst overrides;
    fixtures::SavedVariable where("WRENFIELD_MARKERS", markers.path());

    // Installed as a user would: the folder proposed, OK.
    driver::Process setup = driver::Start(setupPath);
    HWND dialog = driver::WaitForWindow("Setup", kCaption, setup.id);
    if (dialog) {
        folder_ = driver::ItemText(dialog, 1007);
        driver::Command(dialog, IDOK);
    }
    DWORD installed = driver::WaitExit(setup);
    driver::Kill(setup);
    EXPECT_EQ("", Listed(Markers(markers.path()))) << "planted beside Setup.exe in " << downloads.path();
    ClearMarkers(markers.path());
    ASSERT_NE(nullptr, dialog) << "no setup dialog";
    ASSERT_EQ(0u, installed) << "setup did not complete";
    EXPECT_NE(nullptr, driver::WaitForWindow("Fernwickhold", "Fernwickhold")) << "the product was not started";
    machine::CloseWindows("Fernwickhold", "Fernwickhold");
    ASSERT_TRUE(Exists(folder_ + "\\Uninst.ini")) << "nothing installed into \"" << folder_ << "\"";

    // Removed as a user would.
    driver::Process phaseOne = driver::Start(folder_ + "\\Uninst.exe", folder_ + "\\Uninst.ini");
    HWND box = driver::WaitForMessageBox(kCaption, phaseOne.id);
    ASSERT_NE(nullptr, box) << "no confirmation from the uninstaller";
    driver::Command(box, IDYES);
    EXPECT_EQ(0u, driver::WaitExit(phaseOne));
    box = driver::WaitForMessageBox(kCaption);
    ASSERT_NE(nullptr, box) << "no restart question from the second phase";
    driver::Process phaseTwo = driver::OwnerOf(box);
    // Not from the temporary folder, where libraries were planted, nor from
    // any folder of the user's: from a new one in the Windows folder's.
    char image[MAX_PATH] = {};
    DWORD size = sizeof image;
    QueryFullProcessImageNameA(phaseTwo.handle, 0, image, &size);
    const std::string ranFrom = machine::Parent(image);
    const std::vector<std::string> privateFolders = machine::PrivateFolders();
    EXPECT_TRUE(std::any_of(privateFolders.begin(), privateFolders.end(),
                            [&](const std::string& folder) { return lstrcmpiA(folder.c_str(), ranFrom.c_str()) == 0; }))
        << "phase 2 ran from " << image;
    EXPECT_NE(0, _strnicmp(machine::TempFolder().c_str(), image, machine::TempFolder().size()))
        << "phase 2 ran from " << image;
    driver::Command(box, IDNO);
    EXPECT_EQ(0u, driver::WaitExit(phaseTwo));
    EXPECT_FALSE(Exists(folder_)) << "the uninstall did not complete";
    EXPECT_FALSE(machine::KeyExists(HKEY_LOCAL_MACHINE, kArpKey));
    EXPECT_EQ("", Listed(Markers(markers.path()))) << "planted in the temporary folder " << machine::TempFolder();
}

}  // namespace
