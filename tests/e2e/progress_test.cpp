// The dialog during a long install: the product of many files that the
// build writes (tests/products/crowdbox), installed while the test keeps
// asking the dialog for its status line and tries to stop the install.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

namespace {

const char kCaption[] = "Crowdbox Setup";
const char kFolder[] = "C:\\Crowdbox";
const char kArpKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Crowdbox";
const int kFiles = WRENFIELD_CROWDBOX_SMALL + WRENFIELD_CROWDBOX_LARGE;

class LongInstall : public ::testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }

    static void CleanUp()
    {
        fixtures::RemoveTree(kFolder);
        fixtures::RemoveTree(machine::ProgramsFolder() + "\\Crowdbox");
        machine::DeleteKeyTree(HKEY_LOCAL_MACHINE, kArpKey);
        machine::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Crowdbox");
    }
};

// How long the dialog may take to answer: as the desktop asks a window
// whether it is alive, a window that has not answered within 250 ms counts
// as hung. (The bound is what is tested here; the install itself is never
// timed.) Where qemu runs the 32-bit programs (wine-run says so in
// WRENFIELD_EMULATED), every instruction takes several times as long (a
// process starts in 0.45 s instead of 0.07 s), and a moment in which the
// dialog works between two messages stretches with it: the bound is then
// 250 ms of a processor that much faster.
DWORD AnswerBound()
{
    const DWORD kBound = 250, kEmulationSlowdown = 8;
    static const DWORD bound =
        GetEnvironmentVariableA("WRENFIELD_EMULATED", nullptr, 0) ? kBound * kEmulationSlowdown : kBound;
    return bound;
}

bool Ask(HWND window, std::string& text)
{
    char buffer[512] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, (LPARAM)buffer, SMTO_ABORTIFHUNG,
                             AnswerBound(), &length))
        return false;
    text = buffer;
    return true;
}

// Every way a user or the system would stop the install, sent once.
void TryToStop(HWND dialog)
{
    driver::Command(dialog, IDOK);
    driver::Command(dialog, IDCANCEL);
    driver::CloseBox(dialog);  // the close box and Alt+F4
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
    DWORD_PTR endSession = TRUE;
    EXPECT_TRUE(SendMessageTimeoutA(dialog, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG,
                                    AnswerBound(), &endSession))
        << "no answer to the end of the session";
    EXPECT_EQ(FALSE, (BOOL)endSession) << "the session may end in the middle of the install";
}

TEST_F(LongInstall, TheDialogAnswersShowsEachFileAndCannotBeStoppedUntilTheEnd)
{
    driver::Process setup = driver::Start(fixtures::FromLinuxPath(WRENFIELD_CROWDBOX_SETUP));
    HWND dialog = driver::WaitForWindow("Setup", kCaption, setup.id);
    ASSERT_NE(nullptr, dialog) << "no setup dialog";
    driver::SetItemText(dialog, 1007, kFolder);
    HWND status = GetDlgItem(dialog, 1008);
    driver::Command(dialog, IDOK);

    std::string suffix = " of " + std::to_string(kFiles) + ")...";
    std::set<std::string> texts;
    std::vector<std::string> unanswered;  // the status text last seen before each
    std::string last;
    int answered = 0;
    DWORD start = GetTickCount();
    // One question after the other: one is always waiting when the dialog
    // answers, at the last file too, which little work follows now.
    while (WaitForSingleObject(setup.handle, 0) == WAIT_TIMEOUT &&
           GetTickCount() - start < 3 * driver::kWait) {
        std::string text;
        if (!Ask(status, text)) {
            // A dialog that is gone has ended the install, not hung.
            if (IsWindow(status))
                unanswered.push_back(last);
            continue;
        }
        answered++;
        last = text;
        if (text.rfind("Installing ", 0) != 0)
            continue;  // the greeting, before the first file
        EXPECT_TRUE(text.size() > suffix.size() &&
                    text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            << text;
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "OK is enabled at " << text;
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL))) << "Cancel is enabled at "
                                                                    << text;
        if (texts.empty())
            TryToStop(dialog);
        texts.insert(text);
    }
    EXPECT_EQ(0u, driver::WaitExit(setup, 0)) << "setup did not end";
    driver::Kill(setup);

    EXPECT_TRUE(unanswered.empty())
        << unanswered.size() << " questions of " << answered + unanswered.size()
        << " had no answer within " << AnswerBound() << " ms; the first after \""
        << (unanswered.empty() ? "" : unanswered[0]) << "\"";
    std::string seen;
    for (const std::string& text : texts)
        seen += "\n  " + text;
    EXPECT_GE(texts.size(), 3u) << "the status line did not move through the files:" << seen;
    // Still there at the last file, after every attempt to stop it.
    std::string lastFile = "(" + std::to_string(kFiles) + suffix;
    bool sawLastFile = false;
    for (const std::string& text : texts)
        sawLastFile = sawLastFile || text.find(lastFile) != std::string::npos;
    EXPECT_TRUE(sawLastFile) << "the dialog did not show the last file:" << seen;

    // Nothing stopped the install: every file is there, whole.
    for (int n = 0; n < WRENFIELD_CROWDBOX_SMALL; n++) {
        std::string path = std::string(kFolder) + "\\part" + std::to_string(n % 10) + "\\file" +
                           std::to_string(n) + ".txt";
        ASSERT_EQ("Crowdbox file " + std::to_string(n) + "\n", fixtures::ReadFileText(path))
            << path;
    }
    for (int n = 1; n <= WRENFIELD_CROWDBOX_LARGE; n++) {
        std::string name = "large" + std::to_string(n) + ".dat";
        std::string source = fixtures::FromLinuxPath(WRENFIELD_CROWDBOX_DIR) + "\\files\\" + name;
        std::string want = fixtures::ReadFileText(source);
        ASSERT_FALSE(want.empty()) << "no source " << source;
        EXPECT_TRUE(want == fixtures::ReadFileText(std::string(kFolder) + "\\" + name)) << name;
    }
    EXPECT_TRUE(fixtures::Exists(std::string(kFolder) + "\\Uninst.exe"));
    EXPECT_TRUE(machine::ReadValue(HKEY_LOCAL_MACHINE, kArpKey, "UninstallString").present)
        << "the uninstaller was not registered";
}

}  // namespace
