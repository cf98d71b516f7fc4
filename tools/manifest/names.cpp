// The rules of names on the user's machine: installed file names, single
// names and registry keys, as Windows and the programs' buffers take them.
#include "read.h"

#include <algorithm>
#include <cctype>

namespace wrenfield::manifest::detail {

// Characters that no Windows file name holds; '\\' separates folders in installed names.
static constexpr std::string_view kBadNameChars = "/*?\"<>|:";
const std::string_view kBadSingleNameChars = "\\/*?\"<>|:";
// Windows takes COM and LPT with 0 and with the superscript digits of its code
// pages (here in UTF-8, as names are on the build machine) for devices too.
static constexpr std::string_view kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
    "COM7", "COM8", "COM9", "LPT0", "LPT1",   "LPT2",    "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
    "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};

// What setup writes in the install folder itself, upper case: the uninstaller,
// its log, and the log as it is written before it replaces the one that stands.
static constexpr struct {
    std::string_view name;
    std::string_view what;
} kSetupsOwnNames[] = {
    {"UNINST.EXE", "the uninstaller (Uninst.exe)"},
    {"UNINST.INI", "the uninstall log (Uninst.ini)"},
    {"UNINST.NEW", "the uninstall log as it is written, before it replaces Uninst.ini (Uninst.new)"},
};

// Refuses a name that Windows would take for a device whatever its extension ("NUL.txt").
void CheckNotDevice(const toml::node* at, const std::string& field, std::string_view text, std::string_view part) {
    std::string base = Upper(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (std::string_view device : kDeviceNames) {
        if (base == device) {
            Refuse(at, field + " " + Show(text) + " names the device " + std::string(device) + " on Windows");
        }
    }
}

// Refuses a name with a part that names a device, before its bytes are looked at.
void CheckNoDevice(const toml::node* at, const std::string& field, std::string_view text) {
    for (size_t begin = 0; begin <= text.size();) {
        const size_t end = std::min(text.find('\\', begin), text.size());
        CheckNotDevice(at, field, text, text.substr(begin, end - begin));
        begin = end + 1;
    }
}

// Refuses one folder or file name that Windows would not create as written.
void CheckNamePart(const toml::node* at, const std::string& field, std::string_view text, std::string_view part) {
    if (part == "..") Refuse(at, field + " " + Show(text) + " has a '..' component, which leaves the install folder");
    if (part == ".") Refuse(at, field + " " + Show(text) + " has a '.' component");
    if (part.back() == '.' || part.back() == ' ') {
        Refuse(at, field + " " + Show(text) + " has a name ending in '" + part.back() +
                       "', which Windows drops from names");
    }
    CheckNotDevice(at, field, text, part);
}

// Refuses the first character of text found in bad.
void CheckChars(const toml::node* at, const std::string& field, std::string_view text, std::string_view bad) {
    size_t i = text.find_first_of(bad);
    if (i == std::string_view::npos) return;
    std::string reason = field + " " + Show(text) + " holds the character '" + text[i] + "', which Windows names cannot hold";
    if (text[i] == '/') reason += " (folders are separated by '\\')";
    Refuse(at, reason);
}

// Checks a single file or folder name: the product name, the proposed folder.
void CheckSingleName(const toml::node* at, const std::string& field, std::string_view text) {
    CheckChars(at, field, text, kBadSingleNameChars);
    CheckNamePart(at, field, text, text);
}

// Checks a name relative to the install folder: a payload or an obsolete file.
void CheckInstalledName(const toml::node* at, const std::string& field, std::string_view text) {
    const NameRules& rules = CurrentNameRules();
    CheckLength(at, field, Ansi(text), 1, kMaxPath - rules.proposal - 1, "a path holds " + std::to_string(kMaxPath) +
                " with the proposed install folder " + Proposal() + " and a backslash");
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        Refuse(at, field + " " + Show(text) + " starts with a drive letter; it must be relative to the install folder");
    }
    if (text.front() == '\\') {
        Refuse(at, field + " " + Show(text) + " starts with a backslash; it must be relative to the install folder");
    }
    CheckChars(at, field, text, kBadNameChars);
    if (text.back() == '\\') Refuse(at, field + " " + Show(text) + " ends with a backslash");
    for (size_t begin = 0;;) {
        size_t end = text.find('\\', begin);
        std::string_view part = text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (part.empty()) Refuse(at, field + " " + Show(text) + " has an empty folder name (a doubled backslash)");
        CheckNamePart(at, field, text, part);
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    // A file, or a folder, of such a name would stand where setup writes its own.
    const std::string first = Upper(text.substr(0, text.find('\\')));
    for (const auto& own : kSetupsOwnNames) {
        if (first != own.name) continue;
        if (first.size() == text.size()) {
            Refuse(at, field + " " + Show(text) + " is the name of " + std::string(own.what) +
                           ", which setup writes in the install folder itself");
        }
        Refuse(at, field + " " + Show(text) + " lies in a folder named like " + std::string(own.what) +
                       ", which setup writes in the install folder itself");
    }
}

// Checks a registry key path below a root: setup and the uninstaller open it as given.
void CheckRegistryKey(const toml::node* at, const std::string& field, std::string_view key) {
    CheckLength(at, field, Ansi(key), 1, kMaxRegistryText, "the programs hold it in 256 characters");
    if (key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string_view::npos) {
        Refuse(at, field + " " + Show(key) + " must not start or end with a backslash or double one");
    }
}

// Refuses a payload name whose folder part is too long for setup to expand the file beside it.
void CheckInstalledFolder(const toml::node* at, const std::string& field, const std::string& name) {
    const std::string ansi = Ansi(name);
    const size_t max = MaxInstalledFolder();
    if (size_t slash = ansi.rfind('\\'); slash != std::string::npos && slash > max) {
        Refuse(at, field + " " + Show(name) + " lies in a folder of " + std::to_string(slash) +
                       " characters; at most " + std::to_string(max) +
                       " fit (setup expands the file beside it, and the platform makes a fresh name only in a "
                       "folder of at most " + std::to_string(kMaxTempNameFolder) +
                       " characters, the proposed install folder " + Proposal() + " and two backslashes included)");
    }
}

// The proposed install folder for a message: "C:\Program Files (x86)\Quillmere (33 characters)".
std::string Proposal() {
    const NameRules& rules = CurrentNameRules();
    const std::string text =
        rules.proposalText.empty() ? std::string(kProposedRoot) + "<folder>" : rules.proposalText;
    return text + " (" + std::to_string(rules.proposal) + " characters)";
}

size_t MaxInstalledFolder() { return kMaxTempNameFolder - 2 - CurrentNameRules().proposal; }

// Records that a row installs name; refuses a name that an earlier row installs already.
void ClaimName(const toml::node* at, const std::string& field, const std::string& name, Claim claim, Seen& seen) {
    auto [earlier, fresh] = seen.names.emplace(Upper(name), claim);
    if (fresh) return;
    std::string reason = field + " " + Show(name) + " is already installed by " + earlier->second.by;
    if (earlier->second.byFolder || claim.byFolder) reason += "; exclude it from the [[folder]] row";
    Refuse(at, reason);
}

}  // namespace wrenfield::manifest::detail
