// Killed at every step: the test variants of setup and the uninstaller end
// themselves at a named step boundary of their sequences (package/
// kill_point.h), as a power cut would end them there. After each, the next
// run finishes: setup run again completes the install, or the uninstall run
// again from the entry completes the removal; and then the uninstaller
// leaves nothing: no file, folder, vendor folder, registry row, entry,
// Start-menu group, staging or private folder kept for good, nor a pending
// rename of the install folder.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "interruption.h"
#include "machine.h"
#include "windriver.h"

using fixtures::Exists;

namespace {

const DWORD kIncomplete = 14;  // the README's exit code: phase 2 did not finish

std::string ProgramFiles()
{
    return machine::SpecialFolder(CSIDL_PROGRAM_FILES);
}

// The products: a fresh install and its uninstall are Tinkerbox's, in a
// vendor's folder of its own; the upgrade is Upgradebox 2 over 1.
const std::string kTinkerbox = fixtures::FromLinuxPath(WRENFIELD_TINKERBOX_SETUP);
const std::string kTinkerboxKills = fixtures::FromLinuxPath(WRENFIELD_TINKERBOX_KILLPOINTS_SETUP);
const std::string kUpgradebox1 = fixtures::FromLinuxPath(WRENFIELD_UPGRADEBOX1_SETUP);
const std::string kUpgradebox2 = fixtures::FromLinuxPath(WRENFIELD_UPGRADEBOX2_SETUP);
const std::string kUpgradebox2Kills = fixtures::FromLinuxPath(WRENFIELD_UPGRADEBOX2_KILLPOINTS_SETUP);
const std::string kTinkerVendor = ProgramFiles() + "\\Tinkerworks";
const std::string kUpgradeVendor = ProgramFiles() + "\\Quillmere";

enum Kind { kInstall, kUpgrade, kUninstall };

struct Row {
    Kind run;
    const char* step;  // the kill point, "<step>" or "<step>#<passage>"
    DWORD code;        // what the killed run (phase 1 of an uninstall) ends with
    bool chosen;       // in the test's table; bench/kills runs every row
};

// Every step boundary of each sequence, in its order. The test takes the
// rows that leave each kind of state (and every fault found), bench/kills all.
const Row kRows[] = {
    // A fresh install.
    {kInstall, "folder made", 0, false},
    {kInstall, "location recorded", 0, true},
    {kInstall, "log begun", 0, false},
    {kInstall, "group made", 0, false},
    {kInstall, "log written", 0, true},  // 5
    {kInstall, "log in place", 0, true},
    {kInstall, "temp folder made", 0, true},  // staging: made, not yet in use
    {kInstall, "staging made", 0, false},
    {kInstall, "uninstaller deployed", 0, false},
    {kInstall, "entry value#2", 0, true},  // the name, not yet the command
    {kInstall, "entry written", 0, false},
    {kInstall, "uninstaller shortcut", 0, false},
    {kInstall, "digest recorded", 0, false},
    {kInstall, "obsolete files deleted", 0, false},
    {kInstall, "payload file#1", 0, false},  // 15
    {kInstall, "payload file#2", 0, true},
    {kInstall, "shortcut#1", 0, false},
    {kInstall, "size recorded", 0, false},
    {kInstall, "staging ended", 0, false},
    // Version 2 over version 1.
    {kUpgrade, "location recorded", 0, false},  // 20
    {kUpgrade, "log begun", 0, false},
    {kUpgrade, "stale file removed#1", 0, false},
    {kUpgrade, "stale file removed#3", 0, false},
    {kUpgrade, "stale folder removed#1", 0, true},  // gone\deep, not yet gone
    {kUpgrade, "log written", 0, false},  // 25
    {kUpgrade, "log in place", 0, true},
    {kUpgrade, "uninstaller deployed", 0, false},
    {kUpgrade, "digest recorded", 0, false},
    {kUpgrade, "payload file#1", 0, true},
    {kUpgrade, "staging ended", 0, false},  // 30
    // The uninstall's first phase.
    {kUninstall, "temp folder made", 0, false},
    {kUninstall, "private folder made", 0, true},
    {kUninstall, "copies recorded", 0, false},
    {kUninstall, "log copied", 0, true},
    {kUninstall, "program copied", 0, false},  // 35
    {kUninstall, "registry row removed#1", 0, true},
    {kUninstall, "registry cleaned", 0, false},
    {kUninstall, "phase 2 started", 0, true},
    // Its second phase: the first pass keeps the records, the second
    // (after phase 1 ended) takes them.
    {kUninstall, "phase 2 checked", kIncomplete, false},
    {kUninstall, "folder tree removed#1", kIncomplete, false},  // 40
    {kUninstall, "folder entry done#1", kIncomplete, false},
    {kUninstall, "folder entry done#2", kIncomplete, false},  // the group: its shortcuts gone
    {kUninstall, "files removed", kIncomplete, true},
    {kUninstall, "phase 1 ended", 0, true},
    {kUninstall, "folder tree removed#2", 0, true},  // the install folder gone
    {kUninstall, "folder entry done#3", 0, false},
    {kUninstall, "records removed", 0, true},
    {kUninstall, "entry removed", 0, false},
};

std::string EntryValue(const std::string& product, const char* name)
{
    std::string data = machine::ReadValue(HKEY_LOCAL_MACHINE, machine::ProductKey(product), name).data;
    return data.empty() ? data : data.substr(0, data.size() - 1);
}

DWORD RunSetup(const std::string& setup, const std::string& arguments)
{
    driver::Process process = driver::Start(setup, arguments);
    return driver::WaitExit(process, 120000);
}

// The entry's quiet uninstall command, where the entry and the program
// that it starts are there; "" otherwise.
std::string QuietUninstall(const std::string& product)
{
    std::string command = EntryValue(product, "QuietUninstallString");
    size_t end = command.find('"', 1);
    if (command.size() < 2 || command[0] != '"' || end == std::string::npos ||
        !Exists(command.substr(1, end - 1)))
        return "";
    return command;
}

const std::string kTinkerFolder = kTinkerVendor + "\\Tinkerbox";
const std::string kUpgradeFolder = kUpgradeVendor + "\\Upgradebox";

class KillPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        CleanUp();
        reached_ = CreateEventA(NULL, TRUE, FALSE, "WrenfieldKillPointReached");
        ASSERT_NE(nullptr, reached_);
    }
    void TearDown() override
    {
        CloseHandle(reached_);
        CleanUp();
    }

    static void CleanUp()
    {
        for (const char* name : {"Tinkerbox", "Upgradebox"}) {
            fixtures::RemoveTree(machine::ProgramsFolder() + "\\" + name);
            machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, machine::ProductKey(name));
        }
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Tinkerbox");
        fixtures::RemoveTree(kTinkerVendor);
        fixtures::RemoveTree(kUpgradeVendor);
    }

    // What a run starts from: nothing, version 1, or the product installed
    // with the kill points' uninstaller and a registry row of its own.
    static void Prepare(Kind run, const std::string& setup)
    {
        if (run == kUpgrade)
            ASSERT_EQ(0u, RunSetup(kUpgradebox1, "/S"));
        if (run != kUninstall)
            return;
        ASSERT_EQ(0u, RunSetup(setup, "/S /D=" + kTinkerFolder));
        fixtures::WriteFileText(kTinkerFolder + "\\docs\\notes.txt", "the product's own");
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tinkerbox", 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &key, NULL));
        RegCloseKey(key);
    }

    // Starts the run (setup, or the uninstall from its entry) of that kind.
    static driver::Process Start(Kind run, bool killPoints)
    {
        if (run == kInstall)
            return driver::Start(killPoints ? kTinkerboxKills : kTinkerbox, "/S /D=" + kTinkerFolder);
        if (run == kUpgrade)
            return driver::Start(killPoints ? kUpgradebox2Kills : kUpgradebox2, "/S");
        return driver::StartCommandLine(QuietUninstall("Tinkerbox"));
    }

    // The next runs after a kill: the uninstall run again where the entry
    // still starts it, else setup run again and then the uninstall. Nothing
    // is left then.
    static void ExpectTheNextRunsFinish(Kind run, const std::vector<std::string>& before)
    {
        const bool upgrade = run == kUpgrade;
        const interruption::Installed product = {upgrade ? "Upgradebox" : "Tinkerbox",
                                                 upgrade ? kUpgradeFolder : kTinkerFolder};
        std::string command = run == kUninstall ? QuietUninstall(product.name) : "";
        if (command.empty()) {
            EXPECT_EQ(0u, RunSetup(upgrade ? kUpgradebox2 : kTinkerbox, upgrade ? "/S" : "/S /D=" + kTinkerFolder))
                << "setup run again";
            EXPECT_TRUE(Exists(product.folder + (upgrade ? "\\new.txt" : "\\tinker.txt")));
            EXPECT_FALSE(Exists(product.folder + "\\old.txt")) << "version 1's file stays";
            command = QuietUninstall(product.name);
            EXPECT_FALSE(command.empty()) << "no uninstaller after setup ran again";
        }
        if (!command.empty())
            interruption::ExpectUninstallLeavesNothing(product, command, before);
        EXPECT_FALSE(Exists(upgrade ? kUpgradeVendor : kTinkerVendor)) << "the vendor's folder stays";
        EXPECT_FALSE(machine::KeyExists(HKEY_CURRENT_USER, "Software\\Tinkerbox")) << "a registry row stays";
    }

    // Kills the run of the row at its step, and checks what the next runs do.
    void KillAtStep(const Row& row)
    {
        const std::vector<std::string> before = machine::PrivateFolders();
        Prepare(row.run, kTinkerboxKills);
        ResetEvent(reached_);
        {
            fixtures::SavedVariable killAt("WRENFIELD_KILL_AT", row.step);
            driver::Process killed = Start(row.run, true);
            ASSERT_NE(nullptr, killed.handle);
            EXPECT_EQ(row.code, driver::WaitExit(killed, 120000));
        }
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reached_, driver::kWait)) << "the step was never reached";
        interruption::EndPhaseTwo(before, false);
        ExpectTheNextRunsFinish(row.run, before);
        CleanUp();
    }

    // Kills the run (and the uninstall's second phase) after ms milliseconds.
    static void KillAtMoment(Kind run, DWORD ms)
    {
        const std::vector<std::string> before = machine::PrivateFolders();
        Prepare(run, kTinkerbox);
        driver::Process killed = Start(run, false);
        ASSERT_NE(nullptr, killed.handle);
        Sleep(ms);
        // The first phase first: once it is gone, it starts no second one.
        driver::Kill(killed);
        interruption::EndPhaseTwo(before, true);
        ExpectTheNextRunsFinish(run, before);
        CleanUp();
    }

    static std::string RowName(Kind run, const std::string& at)
    {
        return std::string(run == kInstall ? "install" : run == kUpgrade ? "upgrade" : "uninstall") +
               " killed at " + at;
    }

    HANDLE reached_ = NULL;
};

TEST_F(KillPoints, AtEachKindOfStepTheNextRunFinishesAndTheUninstallerLeavesNothing)
{
    int number = 0;
    for (const Row& row : kRows) {
        number++;
        if (!row.chosen)
            continue;
        SCOPED_TRACE("row " + std::to_string(number - 1) + ": " + RowName(row.run, std::string("\"") + row.step + "\""));
        KillAtStep(row);
    }
}

// bench/kills: every row of the table, then kills at random moments drawn
// with a fixed seed over the length of a whole run of each kind
// (WRENFIELD_SWEEP_SEED, WRENFIELD_SWEEP_KILLS of each; the table is left
// out with WRENFIELD_SWEEP_STEPS=0). Prints how many runs of each kind kept
// the invariant.
TEST_F(KillPoints, DISABLED_Sweep)
{
    const unsigned seed = std::stoul(machine::Environment("WRENFIELD_SWEEP_SEED", "20261213"));
    const int kills = std::stoi(machine::Environment("WRENFIELD_SWEEP_KILLS", "20"));
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int kept[2][3] = {}, runs[2][3] = {};
    auto count = [&](int table, Kind run, const std::function<void()>& kill) {
        int failures = result->total_part_count();
        kill();
        runs[table][run]++;
        kept[table][run] += result->total_part_count() == failures;
    };
    for (const Row& row : kRows) {
        if (machine::Environment("WRENFIELD_SWEEP_STEPS", "1") == "0")
            break;
        SCOPED_TRACE(RowName(row.run, std::string("\"") + row.step + "\""));
        count(0, row.run, [&] { KillAtStep(row); });
    }
    // How long a whole run of each kind takes.
    DWORD length[3];
    for (Kind run : {kInstall, kUpgrade, kUninstall}) {
        const std::vector<std::string> before = machine::PrivateFolders();
        Prepare(run, kTinkerbox);
        DWORD start = GetTickCount();
        driver::Process process = Start(run, false);
        ASSERT_EQ(0u, driver::WaitExit(process, 120000));
        length[run] = GetTickCount() - start + 1;
        interruption::EndPhaseTwo(before, false);
        ExpectTheNextRunsFinish(run == kUninstall ? kInstall : run, before);
        CleanUp();
    }
    std::mt19937 random(seed);
    for (int kill = 0; kill < 3 * kills; kill++) {
        const Kind run = Kind(kill % 3);
        const DWORD ms = random() % length[run];
        SCOPED_TRACE(RowName(run, std::to_string(ms) + " ms"));
        count(1, run, [&] { KillAtMoment(run, ms); });
    }
    printf("| killed | at | runs | the next runs finished, nothing left |\n|---|---|---:|---:|\n");
    for (int table = 0; table < 2; table++)
        for (Kind run : {kInstall, kUpgrade, kUninstall})
            printf("| %s | %s | %d | %d |\n",
                   run == kInstall ? "fresh install" : run == kUpgrade ? "upgrade 1 to 2" : "uninstall",
                   table == 0 ? "every step boundary" : "random moments", runs[table][run], kept[table][run]);
    printf("(seed %u; a whole run took %lu ms to install, %lu to upgrade, %lu to uninstall)\n", seed,
           (unsigned long)length[kInstall], (unsigned long)length[kUpgrade], (unsigned long)length[kUninstall]);
}

}  // namespace
