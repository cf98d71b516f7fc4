// The real setup program, started as a process and driven through its dialog.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

namespace {

// Starts the real setup program as a separate process and drives its dialog through windriver
// helpers, checking what it shows and how each way of closing it ends. RunningSetup owns one
// started process and its dialog, and SetupShell's SetUp demands a clean starting point. Each test
// checks through ExpectMachineUnchanged that nothing outside the process has changed. A cancelled
// or closed setup is expected to exit with 1602, while a second instance exits with 0 after
// bringing the first forward.
const char kCaption[] = "Fernwickhold Setup";

std::string SetupPath()
{
    return fixtures::SetupProgram();
}

std::string ProposedFolder()
{
    // The buffer is preset to C:\Program Files, so the folder falls back to that when RegGetValueA
    // leaves it untouched; otherwise the registry's ProgramFilesDir is used, matching what setup
    // proposes.
    char value[MAX_PATH] = "C:\\Program Files";
    DWORD size = sizeof value;
    RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                 "ProgramFilesDir", RRF_RT_REG_SZ, NULL, value, &size);
    return std::string(value) + "\\Fernwickhold";
}

// What an installation would leave; none of it may appear before OK installs.
void ExpectMachineUnchanged()
{
    EXPECT_FALSE(fixtures::Exists(ProposedFolder()));
    EXPECT_FALSE(fixtures::Exists(machine::ProgramsFolder() + "\\Fernwickhold"));
    HKEY key;
    // A successful open would mean an uninstall entry had been registered, so the open must fail.
    EXPECT_NE(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold",
                            0, KEY_READ, &key));
}

// A running setup program; killed if a test leaves it behind.
class RunningSetup {
public:
    // The dialog is searched for only when the process started, so dialog() returns NULL both for
    // a failed start and for a dialog that never appeared.
    explicit RunningSetup(const std::string& args = "")
    {
        process_ = driver::Start(SetupPath(), args);
        if (process_.handle)
            dialog_ = driver::WaitForWindow("Setup", kCaption, process_.id);
    }
    // Kill runs whether or not the test already ended the process, so a failed assertion leaves no
    // setup behind.
    ~RunningSetup() { driver::Kill(process_); }
    HWND dialog() const { return dialog_; }
    driver::Process& process() { return process_; }

private:
    driver::Process process_;
    HWND dialog_ = NULL;
};

class SetupShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(SetupPath().empty()) << "no setup program under test";
        // Windows are found by class and caption, so a dialog left over from another run would be
        // found in place of this test's own.
        ASSERT_TRUE(driver::FindWindows("Setup", kCaption).empty()) << "a setup dialog is open already";
        ExpectMachineUnchanged();
    }
};

// (A command line is the quiet install's, Unattended.*; a product that
// refuses those ignores any other, as the dialog once did for every one.)
TEST_F(SetupShell, ShowsTitleGreetingAndProposal)
{
    for (const char* args : {""}) {
        RunningSetup setup(args);
        ASSERT_NE(nullptr, setup.dialog()) << "no dialog \"" << kCaption << "\" with arguments: " << args;
        EXPECT_EQ(kCaption, driver::Text(setup.dialog()));
        EXPECT_EQ("Thank you for installing Fernwickhold!", driver::ItemText(setup.dialog(), 1008));
        EXPECT_EQ(ProposedFolder(), driver::ItemText(setup.dialog(), 1007));

        bool sawPrompt = false;
        for (const driver::Child& child : driver::Children(setup.dialog()))
            if (child.text == "Enter the directory you wish to install this program in:") {
                sawPrompt = true;
                // The prompt is a static without a number of its own: its id must be all ones in
                // the low word.
                EXPECT_EQ(0xFFFF, child.id & 0xFFFF);
            }
        EXPECT_TRUE(sawPrompt) << "the static text is missing";
        EXPECT_EQ("OK", driver::ItemText(setup.dialog(), IDOK));
        EXPECT_EQ("Cancel", driver::ItemText(setup.dialog(), IDCANCEL));

        driver::Command(setup.dialog(), IDCANCEL);
        // Cancel must end the process with 1602, the code every cancelled or closed setup gives in
        // these tests.
        EXPECT_EQ(1602u, driver::WaitExit(setup.process()));
    }
    ExpectMachineUnchanged();
}

TEST_F(SetupShell, EveryWayOfClosingEndsAsCancelledAndChangesNothing)
{
    struct {
        const char* how;
        UINT message;
        WPARAM wParam;
    } ways[] = {
        {"Cancel button", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
        {"id 2 with another notification code", WM_COMMAND, MAKEWPARAM(IDCANCEL, 0x1234)},
        {"close box", WM_SYSCOMMAND, SC_CLOSE},
        {"WM_CLOSE", WM_CLOSE, 0},
    };
    for (const auto& way : ways) {
        RunningSetup setup;
        ASSERT_NE(nullptr, setup.dialog()) << way.how;
        PostMessageA(setup.dialog(), way.message, way.wParam, 0);
        EXPECT_EQ(1602u, driver::WaitExit(setup.process())) << way.how;
        EXPECT_TRUE(driver::WaitGone(setup.dialog())) << way.how;
    }
    ExpectMachineUnchanged();
}

TEST_F(SetupShell, OkActsWhateverItsNotificationCodeAndOtherCommandsDoNot)
{
    RunningSetup setup;
    ASSERT_NE(nullptr, setup.dialog());
    // The '|' cannot appear in a Windows path name, so OK must reject this folder before
    // installing anything.
    const std::string typed = "C:\\Fern|hold";
    driver::SetItemText(setup.dialog(), 1007, typed);

    // A command from the edit box is no OK: handled, and nothing shown.
    SendMessageTimeoutA(setup.dialog(), WM_COMMAND, MAKEWPARAM(1007, EN_CHANGE), 0,
                        SMTO_ABORTIFHUNG, driver::kWait, NULL);
    // Message boxes have the dialog class #32770, so finding none with the caption shows that the
    // EN_CHANGE command showed nothing.
    EXPECT_TRUE(driver::FindWindows("#32770", kCaption).empty());

    // The notification code 0x77 is not BN_CLICKED, yet OK must still validate the folder.
    driver::Command(setup.dialog(), IDOK, 0x77);
    HWND box = driver::WaitForMessageBox(kCaption, setup.process().id);
    ASSERT_NE(nullptr, box) << "no message box for an invalid folder";
    EXPECT_EQ("The directory you entered is not a valid name.", driver::MessageBoxText(box));
    driver::Command(box, IDOK);
    ASSERT_TRUE(driver::WaitGone(box));

    EXPECT_TRUE(IsWindow(setup.dialog()));
    // The rejected text stays in the edit box, so the user can correct it.
    EXPECT_EQ(typed, driver::ItemText(setup.dialog(), 1007));
    driver::Command(setup.dialog(), IDCANCEL);
    EXPECT_EQ(1602u, driver::WaitExit(setup.process()));
    ExpectMachineUnchanged();
}

TEST_F(SetupShell, ASecondSetupBringsTheFirstToTheFrontAndEnds)
{
    RunningSetup first;
    ASSERT_NE(nullptr, first.dialog());

    // Put a window of our own in front, so that the change can be seen.
    HWND ours = CreateWindowA("Static", "in front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                              100, NULL, NULL, NULL, NULL);
    SetForegroundWindow(ours);
    ASSERT_EQ(ours, GetForegroundWindow());

    driver::Process second = driver::Start(SetupPath());
    // The second instance ends at once with 0, leaves only one dialog and hands the foreground to
    // the first.
    EXPECT_EQ(0u, driver::WaitExit(second));
    EXPECT_EQ(1u, driver::FindWindows("Setup", kCaption).size());
    EXPECT_EQ(first.dialog(), GetForegroundWindow());
    DestroyWindow(ours);

    // A minimised dialog is brought forward but stays minimised.
    ShowWindow(first.dialog(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(first.dialog()));
    driver::Process third = driver::Start(SetupPath());
    EXPECT_EQ(0u, driver::WaitExit(third));
    EXPECT_TRUE(IsIconic(first.dialog()));
    EXPECT_EQ(1u, driver::FindWindows("Setup", kCaption).size());

    driver::Command(first.dialog(), IDCANCEL);
    EXPECT_EQ(1602u, driver::WaitExit(first.process()));
    ExpectMachineUnchanged();
}

}  // namespace
