// What the tests that interrupt installs and uninstalls share: finding and
// ending the uninstaller's second phase, and the check that an uninstall
// leaves nothing of a product behind.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace interruption {

// Where the platform keeps the renames and deletions that wait for a restart.
extern const char kSessionKey[];

// Files below folder, counted.
int CountFiles(const std::string& folder);
// The process that runs the program at image, opened to be ended and waited
// for; null when none does.
HANDLE FindProcess(const std::string& image);
// The uninstaller's and setup's private folders (machine::PrivateFolders)
// that are not among before.
std::vector<std::string> NewPrivateFolders(const std::vector<std::string>& before);
// Waits for each second phase that runs from a private folder made since
// before (ends it first when kill is true).
void EndPhaseTwo(const std::vector<std::string>& before, bool kill);

// A product as installed: its name (its entry's key) and folder.
struct Installed {
    std::string name, folder;
};

// Runs the quiet uninstall command; it ends with 0, and soon after nothing
// of the product is left: its folder, its entry, its Start-menu group, a
// rename or deletion of the folder that waits for a restart. Every private
// folder made since before is recorded for the restart, and is then
// removed as the restart would remove it.
void ExpectUninstallLeavesNothing(const Installed& product, const std::string& command,
                                  const std::vector<std::string>& before);

}  // namespace interruption
