// What the tests that interrupt installs and uninstalls share.
#include "interruption.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>

#include "fixtures.h"
#include "machine.h"
#include "windriver.h"

using fixtures::Exists;

namespace interruption {

const char kSessionKey[] = "System\\CurrentControlSet\\Control\\Session Manager";

// Counts files recursively. Every name starting with a dot is skipped, which excludes "." and
// "..", and also any entry whose own name starts with a dot. A missing folder counts 0.
int CountFiles(const std::string& folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        if (entry.cFileName[0] == '.')
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            count += CountFiles(folder + "\\" + entry.cFileName);
        else
            count++;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return count;
}

HANDLE FindProcess(const std::string& image)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    HANDLE found = NULL;
    // Opens each listed process and compares its full image path case-insensitively. Processes
    // that cannot be opened are passed over. The loop stops at the first match, whose open handle
    // the caller must close.
    for (BOOL more = Process32First(snapshot, &entry); more && found == NULL;
         more = Process32Next(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                                     FALSE, entry.th32ProcessID);
        if (process == NULL)
            continue;
        char path[MAX_PATH] = {};
        DWORD size = sizeof path;
        if (QueryFullProcessImageNameA(process, 0, path, &size) && _stricmp(path, image.c_str()) == 0)
            found = process;
        else
            CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

std::vector<std::string> NewPrivateFolders(const std::vector<std::string>& before)
{
    std::vector<std::string> made;
    // before need not be sorted, since each folder is looked up by a linear search.
    for (const std::string& folder : machine::PrivateFolders())
        if (std::find(before.begin(), before.end(), folder) == before.end())
            made.push_back(folder);
    return made;
}

void EndPhaseTwo(const std::vector<std::string>& before, bool kill)
{
    for (const std::string& folder : NewPrivateFolders(before))
        if (HANDLE phaseTwo = FindProcess(folder + "\\Uninst.exe")) {
            if (kill)
                TerminateProcess(phaseTwo, 0);
            WaitForSingleObject(phaseTwo, driver::kWait);
            CloseHandle(phaseTwo);
        }
}

void ExpectUninstallLeavesNothing(const Installed& product, const std::string& command,
                                  const std::vector<std::string>& before)
{
    // Puts the pending-renames value back when this scope ends. The checks below read it while it
    // still holds what the uninstall scheduled.
    fixtures::SavedRegistryValue pending(HKEY_LOCAL_MACHINE, kSessionKey, "PendingFileRenameOperations");
    driver::Process uninstall = driver::StartCommandLine(command);
    EXPECT_EQ(0u, driver::WaitExit(uninstall, 120000)) << command;
    // The folder and the entry are polled because they may disappear a little after the command
    // has exited.
    EXPECT_TRUE(fixtures::WaitUntil([&] { return !fixtures::Exists(product.folder); }))
        << product.folder << " stays";
    EXPECT_TRUE(fixtures::WaitUntil(
        [&] { return !machine::KeyExists(HKEY_LOCAL_MACHINE, machine::ProductKey(product.name)); }))
        << "the entry stays";
    EXPECT_FALSE(fixtures::Exists(machine::ProgramsFolder() + "\\" + product.name)) << "the group stays";
    // The data is a list of paths separated by zeros, so searching for a path followed by '\0'
    // matches a whole entry and not merely a prefix of a longer path.
    std::string renames = machine::ReadValue(HKEY_LOCAL_MACHINE, kSessionKey, "PendingFileRenameOperations").data;
    EXPECT_EQ(std::string::npos, renames.find(product.folder)) << "left for a restart";
    // What is left waits for the restart, the folder after what it holds;
    // the restart takes them, since the record goes back to what it was.
    // The next uninstall never takes a killed one's folder by its looks:
    // anyone may make a folder of that shape there.
    for (const std::string& folder : NewPrivateFolders(before)) {
        if (HANDLE phaseTwo = FindProcess(folder + "\\Uninst.exe")) {
            WaitForSingleObject(phaseTwo, driver::kWait);
            CloseHandle(phaseTwo);
        }
        // rfind takes the last mention of the folder. Each file still present must be mentioned
        // before it, so that at restart the files go before their folder.
        size_t itself = renames.rfind(folder + '\0');
        EXPECT_NE(std::string::npos, itself) << folder << " is kept for good";
        for (const char* name : {"Uninst.exe", "Uninst.ini"}) {
            const std::string file = folder + "\\" + name;
            if (Exists(file))
                EXPECT_LT(renames.find(file + '\0'), itself) << file << " is kept for good";
        }
        // Removes the folder as the restart would, so later tests do not find it as a leftover.
        fixtures::RemoveTree(folder);
    }
}

}  // namespace interruption
