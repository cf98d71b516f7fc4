// Reading and validating product manifests. The first problem found is
// reported with the line of the node it is about; nothing is guessed or
// cut to fit.
#include "manifest.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>

#include "registry_guard.h"

namespace wrenfield::manifest {
namespace {

namespace fs = std::filesystem;

// Characters that no Windows file name holds; '\\' separates folders in installed names.
constexpr std::string_view kBadNameChars = "/*?\"<>|:";
constexpr std::string_view kBadSingleNameChars = "\\/*?\"<>|:";
constexpr std::string_view kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                             "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                             "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// The first problem, thrown from deep inside the checks and caught by Parse.
struct Refusal {
    long line;
    std::string reason;
};

// Returns the line where node begins, 0 when toml++ does not know it.
long LineOf(const toml::node* node) { return node ? long(node->source().begin.line) : 0; }

[[noreturn]] void Refuse(long line, std::string reason) { throw Refusal{line, std::move(reason)}; }
[[noreturn]] void Refuse(const toml::node* at, std::string reason) { Refuse(LineOf(at), std::move(reason)); }

// Returns text quoted for a message, with anything unprintable shown as \xNN.
std::string Show(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c <= 0x7E) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

// Returns the TOML name of a node's type, for "must be ..., not ..." messages.
const char* TypeName(toml::node_type type) {
    switch (type) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a floating-point number";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::date: return "a date";
        case toml::node_type::time: return "a time";
        case toml::node_type::date_time: return "a date-time";
        default: return "nothing";
    }
}

// ASCII-only case folding: the programs compare registry keys the same way.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

// A table of the manifest and how messages name it ("[product]", "[[file]]").
struct Section {
    const toml::table& table;
    std::string label;
};

// Refuses the first key (in file order) of section that is not among known.
void CheckKeys(const Section& s, std::initializer_list<std::string_view> known) {
    const toml::key* unknown = nullptr;
    for (auto&& [key, node] : s.table) {
        if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
        if (!unknown || key.source().begin.line < unknown->source().begin.line) unknown = &key;
    }
    if (unknown) {
        Refuse(long(unknown->source().begin.line), s.label + " has an unknown key '" + std::string(unknown->str()) + "'");
    }
}

// Returns the node of key in section; refuses when a required key is missing.
const toml::node* Find(const Section& s, std::string_view key, bool required) {
    const toml::node* node = s.table.get(key);
    if (!node && required) Refuse(&s.table, s.label + " has no '" + std::string(key) + "'");
    return node;
}

// Refuses node unless it is of the given type.
void RequireType(const Section& s, std::string_view key, const toml::node& node, toml::node_type type) {
    if (node.type() != type) {
        Refuse(&node, s.label + " " + std::string(key) + " must be " + TypeName(type) + ", not " + TypeName(node.type()));
    }
}

// Refuses text unless every byte is printable ASCII.
void CheckPrintable(const toml::node* at, const std::string& field, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c < 0x20 || c > 0x7E) {
            char detail[64];
            std::snprintf(detail, sizeof detail, "byte 0x%02X at character %zu", c, i + 1);
            Refuse(at, field + " " + Show(text) + " holds " + detail +
                           ": the programs take printable ASCII only (they use the ANSI code page)");
        }
    }
}

// Refuses text shorter than min or longer than max characters; why says what limits it.
void CheckLength(const toml::node* at, const std::string& field, std::string_view text, size_t min, size_t max,
                 const std::string& why) {
    if (text.size() < min) Refuse(at, field + " is empty");
    if (text.size() > max) {
        Refuse(at, field + " is " + std::to_string(text.size()) + " characters long; at most " + std::to_string(max) +
                       " fit (" + why + ")");
    }
}

// A printable text: the value of key, or "" when an optional key is absent.
struct Text {
    std::string value;
    const toml::node* node = nullptr;
};

Text ReadText(const Section& s, std::string_view key, bool required) {
    Text t;
    t.node = Find(s, key, required);
    if (!t.node) return t;
    RequireType(s, key, *t.node, toml::node_type::string);
    t.value = t.node->as_string()->get();
    CheckPrintable(t.node, s.label + " " + std::string(key), t.value);
    return t;
}

// A text of min..max characters; why says what holds it.
Text ReadSizedText(const Section& s, std::string_view key, bool required, size_t min, size_t max,
                   const std::string& why) {
    Text t = ReadText(s, key, required);
    CheckLength(t.node, s.label + " " + std::string(key), t.value, min, max, why);
    return t;
}

struct Integer {
    int64_t value = 0;
    const toml::node* node = nullptr;
};

Integer ReadInteger(const Section& s, std::string_view key) {
    Integer i;
    i.node = Find(s, key, true);
    RequireType(s, key, *i.node, toml::node_type::integer);
    i.value = i.node->as_integer()->get();
    return i;
}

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
    CheckLength(at, field, text, 1, kMaxInstalledName,
                "the install folder may be " + std::to_string(kMaxInstallFolder) + " characters and a path " +
                    std::to_string(kMaxPath));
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
}

// Checks a registry key path below a root: setup and the uninstaller open it as given.
void CheckRegistryKey(const toml::node* at, const std::string& field, std::string_view key) {
    CheckLength(at, field, key, 1, kMaxRegistryText, "the programs hold it in 256 characters");
    if (key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string_view::npos) {
        Refuse(at, field + " " + Show(key) + " must not start or end with a backslash or double one");
    }
}

// Returns the absolute path of an existing file that the key names relative
// to the manifest's folder.
std::string ReadFilePath(const Section& s, std::string_view key, const toml::node& node, const fs::path& folder) {
    RequireType(s, key, node, toml::node_type::string);
    const std::string& text = node.as_string()->get();
    const std::string name = s.label + " " + std::string(key);
    const std::string field = name + " " + Show(text);
    if (text.empty()) Refuse(&node, name + " is empty");
    if (text.find_first_of("\\") != std::string::npos) Refuse(&node, field + " holds '\\'; separate folders with '/'");
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) Refuse(&node, field + " holds a control character");
    }
    if (fs::path(text).is_absolute()) Refuse(&node, field + " must be relative to the manifest's folder");
    fs::path file = (folder / text).lexically_normal();
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (fs::is_directory(status)) Refuse(&node, field + " is a folder, not a file");
    if (!fs::is_regular_file(status)) Refuse(&node, field + ": no such file " + file.string());
    return file.string();
}

// Reads [signing]: the certificate and private key (PEM or DER files) that
// sign both programs, and the RFC 3161 time-stamp server, if any.
void ReadSigning(const toml::table& root, const fs::path& folder, Manifest& m) {
    const toml::node* node = root.get("signing");
    if (!node) return;
    if (!node->is_table()) Refuse(node, "signing must be a table ([signing]), not " + std::string(TypeName(node->type())));
    Section s{*node->as_table(), "[signing]"};
    CheckKeys(s, {"certificate", "key", "timestamp_server"});
    m.signingCertificate = ReadFilePath(s, "certificate", *Find(s, "certificate", true), folder);
    m.signingKey = ReadFilePath(s, "key", *Find(s, "key", true), folder);
    Text server = ReadText(s, "timestamp_server", false);
    if (server.node) {
        const std::string& url = server.value;
        const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
        if (!web || url.find_first_of(" \"'") != std::string::npos) {
            Refuse(server.node, "[signing] timestamp_server " + Show(url) + " is not an http:// or https:// address");
        }
        m.timestampServer = url;
    }
}

// Reads [product] into m; the row indexes are checked once the rows are known.
void ReadProduct(const toml::table& root, Manifest& m, Integer& mainFile, Integer& launchFile) {
    const toml::node* node = root.get("product");
    if (!node) Refuse(0L, "has no [product] table");
    if (!node->is_table()) Refuse(node, "product must be a table ([product]), not " + std::string(TypeName(node->type())));
    Section s{*node->as_table(), "[product]"};
    CheckKeys(s, {"name", "folder", "window_title", "window_class", "main_file", "launch_file", "launch_parameters",
                  "obsolete_files", "version", "publisher", "unattended"});

    Text name = ReadText(s, "name", true);
    CheckLength(name.node, "[product] name", name.value, 1, kMaxProductName, "setup's messages hold it");
    CheckSingleName(name.node, "[product] name", name.value);  // it names the Start-menu folder
    m.name = name.value;

    const std::string inSixteen = "setup holds it in 16 characters";
    Text folder = ReadSizedText(s, "folder", true, 1, kMaxShortName, inSixteen);
    CheckSingleName(folder.node, "[product] folder", folder.value);
    m.folder = folder.value;
    m.windowTitle = ReadSizedText(s, "window_title", true, 1, kMaxShortName, inSixteen).value;
    m.windowClass = ReadSizedText(s, "window_class", true, 1, kMaxShortName, inSixteen).value;

    mainFile = ReadInteger(s, "main_file");
    launchFile = ReadInteger(s, "launch_file");

    m.launchParameters =
        ReadSizedText(s, "launch_parameters", false, 0, kMaxLaunchParameters, "setup holds them in 256 characters")
            .value;

    if (const toml::node* list = Find(s, "obsolete_files", false)) {
        RequireType(s, "obsolete_files", *list, toml::node_type::array);
        for (const toml::node& item : *list->as_array()) {
            const std::string field = "[product] obsolete_files entry";
            if (!item.is_string()) Refuse(&item, field + " must be a string, not " + TypeName(item.type()));
            const std::string& text = item.as_string()->get();
            CheckPrintable(&item, field, text);
            CheckInstalledName(&item, field, text);
            m.obsoleteFiles.push_back(text);
        }
    }

    // Both go into the Add/Remove Programs entry.
    m.version = ReadSizedText(s, "version", false, 0, kMaxVersion, "setup holds it in 32 characters").value;
    m.publisher = ReadSizedText(s, "publisher", false, 0, kMaxRegistryText, "setup holds it in 256 characters").value;

    // Opts into the command lines of deployment tools (Setup.exe /S, Uninst.exe /S).
    if (const toml::node* unattended = Find(s, "unattended", false)) {
        RequireType(s, "unattended", *unattended, toml::node_type::boolean);
        m.unattended = unattended->as_boolean()->get();
    }
}

// Returns the tables of the array of tables key ("file", "registry"); refuses anything else,
// and no rows at all where rows are required.
std::vector<const toml::table*> ReadRows(const toml::table& root, std::string_view key, bool required = true) {
    std::vector<const toml::table*> rows;
    const toml::node* node = root.get(key);
    const std::string header = "[[" + std::string(key) + "]]";
    if (!node && !required) return rows;
    if (!node) Refuse(0L, "has no " + header + " rows; at least one is needed");
    const toml::array* array = node->as_array();
    if (!array) Refuse(node, std::string(key) + " must be rows (" + header + "), not " + TypeName(node->type()));
    for (const toml::node& item : *array) {
        if (!item.is_table()) Refuse(&item, std::string(key) + " rows must be tables, not " + TypeName(item.type()));
        rows.push_back(item.as_table());
    }
    if (rows.empty() && required) Refuse(node, "has no " + header + " rows; at least one is needed");
    return rows;
}

// Which row installs a name: "the row on line 16", or a folder row and its file.
struct Claim {
    bool byFolder = false;
    std::string by;
};

// The lines where names were first used, to point at the earlier row of a duplicate.
struct Seen {
    std::map<uint16_t, long> ids;        // given ids only
    std::map<std::string, Claim> names;  // upper case: Windows names ignore case
    std::map<std::string, long> shortcuts;  // upper case
};

// Refuses a payload name whose folder part is too long for setup to expand the file beside it.
void CheckInstalledFolder(const toml::node* at, const std::string& field, const std::string& name) {
    if (size_t slash = name.rfind('\\'); slash != std::string::npos && slash > kMaxInstalledFolder) {
        Refuse(at, field + " " + Show(name) + " lies in a folder of " + std::to_string(slash) +
                       " characters; at most " + std::to_string(kMaxInstalledFolder) +
                       " fit (setup expands the file beside it, and the platform makes a fresh name only in a "
                       "folder of at most " + std::to_string(kMaxTempNameFolder) +
                       " characters, the install folder's " + std::to_string(kMaxInstallFolder) + " included)");
    }
}

// Records that a row installs name; refuses a name that an earlier row installs already.
void ClaimName(const toml::node* at, const std::string& field, const std::string& name, Claim claim, Seen& seen) {
    auto [earlier, fresh] = seen.names.emplace(Upper(name), claim);
    if (fresh) return;
    std::string reason = field + " " + Show(name) + " is already installed by " + earlier->second.by;
    if (earlier->second.byFolder || claim.byFolder) reason += "; exclude it from the [[folder]] row";
    Refuse(at, reason);
}

// Reads a [[file]] row's given resource id into row.
void ReadId(const Section& s, PayloadRow& row, Seen& seen) {
    Integer id = ReadInteger(s, "id");
    if (id.value < 1 || id.value > kMaxResourceId) {
        Refuse(id.node, "[[file]] id " + std::to_string(id.value) + " is not a resource id (1..65535)");
    }
    if (std::find(std::begin(kReservedIds), std::end(kReservedIds), id.value) != std::end(kReservedIds)) {
        Refuse(id.node, "[[file]] id " + std::to_string(id.value) +
                            " is one of the programs' own resource ids (1, 117, 287, 288, 292)");
    }
    row.id = uint16_t(id.value);
    if (auto [at, fresh] = seen.ids.emplace(row.id, LineOf(id.node)); !fresh) {
        Refuse(id.node, "[[file]] id " + std::to_string(row.id) + " is already used on line " + std::to_string(at->second));
    }
}

// Reads one [[file]] row.
PayloadRow ReadPayloadRow(const toml::table& table, const fs::path& folder, const Manifest& m, Seen& seen) {
    Section s{table, "[[file]]"};
    CheckKeys(s, {"id", "source", "built", "name", "shortcut"});
    PayloadRow row;

    // Without an id the row takes the lowest free one once all given ids are known.
    if (s.table.get("id")) ReadId(s, row, seen);

    const toml::node* source = Find(s, "source", false);
    const toml::node* built = Find(s, "built", false);
    if (source && built) Refuse(built, "[[file]] has both 'source' and 'built'; give one");
    if (!source && !built) Refuse(&table, "[[file]] has neither 'source' nor 'built'; give one");
    if (source) {
        row.source = ReadFilePath(s, "source", *source, folder);
    } else {
        RequireType(s, "built", *built, toml::node_type::string);
        const std::string& text = built->as_string()->get();
        const std::string field = "[[file]] built " + Show(text);
        if (text.empty()) Refuse(built, "[[file]] built is empty");
        if (text.find_first_of("/\\") != std::string::npos || text == "." || text == "..") {
            Refuse(built, field + " must be a file name in the product's build folder, without folders");
        }
        for (unsigned char c : text) {
            if (c < 0x20 || c == 0x7F) Refuse(built, field + " holds a control character");
        }
        std::error_code ec;
        if (!fs::is_regular_file(folder / "CMakeLists.txt", ec)) {
            Refuse(built, field + " needs a CMakeLists.txt in the manifest's folder to build it, and there is none");
        }
        row.built = text;
    }

    Text name = ReadText(s, "name", true);
    CheckInstalledName(name.node, "[[file]] name", name.value);
    CheckInstalledFolder(name.node, "[[file]] name", name.value);
    ClaimName(name.node, "[[file]] name", name.value, {false, "the row on line " + std::to_string(LineOf(name.node))},
              seen);
    row.name = name.value;

    Text shortcut = ReadText(s, "shortcut", false);
    if (!shortcut.value.empty()) {
        // The link goes to <Programs>\<product name>\<shortcut>.lnk.
        const size_t fixed = kProgramsFolderBudget + 1 + m.name.size() + 1 + kLinkExtension.size();
        const size_t max = kMaxPath > fixed ? kMaxPath - fixed : 0;
        CheckLength(shortcut.node, "[[file]] shortcut", shortcut.value, 1, max,
                    "the link path, with the Programs folder budgeted at " + std::to_string(kProgramsFolderBudget) +
                        " characters, the product name and \".lnk\", must fit " + std::to_string(kMaxPath));
        CheckChars(shortcut.node, "[[file]] shortcut", shortcut.value, kBadSingleNameChars);
        CheckNotDevice(shortcut.node, "[[file]] shortcut", shortcut.value, shortcut.value);
        if (auto [at, fresh] = seen.shortcuts.emplace(Upper(shortcut.value), LineOf(shortcut.node)); !fresh) {
            Refuse(shortcut.node, "[[file]] shortcut " + Show(shortcut.value) + " is already made by the row on line " +
                                      std::to_string(at->second));
        }
    }
    row.shortcut = shortcut.value;
    return row;
}

// A folder row's include or exclude patterns, each with its node for messages.
struct Pattern {
    std::string text;
    const toml::node* node;
    bool used = false;
};

std::vector<Pattern> ReadPatterns(const Section& s, std::string_view key) {
    std::vector<Pattern> patterns;
    const toml::node* list = Find(s, key, false);
    if (!list) return patterns;
    RequireType(s, key, *list, toml::node_type::array);
    const std::string field = s.label + " " + std::string(key);
    if (list->as_array()->empty()) {
        Refuse(list, field + " is empty; leave it out to " + (key == "include" ? "take every file" : "exclude nothing"));
    }
    for (const toml::node& item : *list->as_array()) {
        if (!item.is_string()) Refuse(&item, field + " entry must be a string, not " + TypeName(item.type()));
        const std::string& text = item.as_string()->get();
        CheckPrintable(&item, field + " entry", text);
        CheckLength(&item, field + " entry", text, 1, kMaxPath, "no longer than a path");
        if (text.find('\\') != std::string::npos) {
            Refuse(&item, field + " entry " + Show(text) + " holds '\\'; separate folders with '/'");
        }
        if (text.front() == '/') {
            Refuse(&item, field + " entry " + Show(text) + " starts with '/'; it is relative to the source folder");
        }
        patterns.push_back({text, &item});
    }
    return patterns;
}

// Marks and returns whether one of patterns matches path.
bool AnyMatches(std::vector<Pattern>& patterns, const std::string& path) {
    bool any = false;
    for (Pattern& p : patterns) {
        if (MatchesPattern(p.text, path)) any = p.used = true;
    }
    return any;
}

// What a folder row finds below its source, by '/'-separated relative path.
struct FolderEntry {
    std::string path;
    fs::path full;
    bool file;  // else a link or something other than a file or folder
};

// Lists the files below folder (prefix: their path so far), without following links.
void ListFolder(const toml::node* at, const std::string& field, const fs::path& folder, const std::string& prefix,
                std::vector<FolderEntry>& entries) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string path = prefix + it->path().filename().string();
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(status)) {
            ListFolder(at, field, it->path(), path + "/", entries);
        } else {
            entries.push_back({path, it->path(), fs::is_regular_file(status)});
        }
    }
    if (ec) Refuse(at, field + ": cannot list " + folder.string() + ": " + ec.message());
}

// Reads one [[folder]] row: a payload row for each file it takes, in byte order of their paths.
std::vector<PayloadRow> ReadFolderRow(const toml::table& table, const fs::path& folder, Seen& seen) {
    Section s{table, "[[folder]]"};
    CheckKeys(s, {"source", "into", "include", "exclude"});

    Text source = ReadText(s, "source", true);
    const std::string field = "[[folder]] source " + Show(source.value);
    if (source.value.empty()) Refuse(source.node, "[[folder]] source is empty");
    if (source.value.find('\\') != std::string::npos) Refuse(source.node, field + " holds '\\'; separate folders with '/'");
    if (fs::path(source.value).is_absolute()) Refuse(source.node, field + " must be relative to the manifest's folder");
    const fs::path base = (folder / source.value).lexically_normal();
    std::error_code ec;
    const fs::file_status status = fs::status(base, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        Refuse(source.node, field + " is not a folder (a single file takes a [[file]] row)");
    }
    if (!fs::is_directory(status)) Refuse(source.node, field + ": no such folder " + base.string());

    Text into = ReadText(s, "into", false);
    if (!into.value.empty()) {
        CheckInstalledName(into.node, "[[folder]] into", into.value);
        CheckLength(into.node, "[[folder]] into", into.value, 1, kMaxInstalledFolder,
                    "setup expands each file beside it, in a folder of at most " + std::to_string(kMaxTempNameFolder) +
                        " characters, the install folder's " + std::to_string(kMaxInstallFolder) + " included");
    }
    std::vector<Pattern> include = ReadPatterns(s, "include");
    std::vector<Pattern> exclude = ReadPatterns(s, "exclude");

    std::vector<FolderEntry> entries;
    ListFolder(source.node, field, base, "", entries);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.path < b.path; });

    const std::string line = std::to_string(LineOf(source.node));
    std::vector<PayloadRow> rows;
    bool anyFile = false;
    for (const FolderEntry& entry : entries) {
        anyFile |= entry.file;
        const bool included = entry.file && (include.empty() || AnyMatches(include, entry.path));
        if (AnyMatches(exclude, entry.path)) continue;
        // A link could reach outside the folder, or back up into it without end.
        if (!entry.file) {
            Refuse(source.node, field + " holds " + Show(entry.path) +
                                    ", a symbolic link or special file; a folder row takes only files and folders "
                                    "(exclude it, or put a copy of what it names there)");
        }
        if (!included) continue;

        const std::string file = "[[folder]] file " + Show(entry.path);
        CheckPrintable(source.node, "[[folder]] file", entry.path);
        if (entry.path.find('\\') != std::string::npos) {
            Refuse(source.node, file + " holds '\\', which Windows takes for a folder separator");
        }
        std::string name = entry.path;
        std::replace(name.begin(), name.end(), '/', '\\');
        if (!into.value.empty()) name = into.value + "\\" + name;
        CheckInstalledName(source.node, file + ": name", name);
        CheckInstalledFolder(source.node, file + ": name", name);
        ClaimName(source.node, file + ": name", name,
                  {true, "the [[folder]] row on line " + line + " (its file " + Show(entry.path) + ")"}, seen);
        PayloadRow row;
        row.source = entry.full.string();
        row.name = name;
        rows.push_back(row);
    }
    if (!anyFile) Refuse(source.node, field + " holds no files");
    for (const std::vector<Pattern>* patterns : {&include, &exclude}) {
        for (const Pattern& p : *patterns) {
            if (!p.used) {
                Refuse(p.node, "[[folder]] " + std::string(patterns == &include ? "include" : "exclude") + " entry " +
                                   Show(p.text) + " matches nothing below " + Show(source.value));
            }
        }
    }
    if (rows.empty()) Refuse(source.node, field + ": include and exclude leave no file to install");
    return rows;
}

// Reads one [[registry]] row.
RegistryRow ReadRegistryRow(const toml::table& table) {
    Section s{table, "[[registry]]"};
    CheckKeys(s, {"root", "key", "value"});
    RegistryRow row;

    Text root = ReadText(s, "root", true);
    const auto known = std::find(std::begin(kRegistryRoots), std::end(kRegistryRoots), root.value);
    if (known == std::end(kRegistryRoots)) {
        Refuse(root.node, "[[registry]] root " + Show(root.value) +
                              " is not one of HKCR, HKCU, HKLM, HKU, HKPD, HKCC, HDD (written exactly so)");
    }
    row.root = root.value;

    Text key = ReadText(s, "key", true);
    CheckRegistryKey(key.node, "[[registry]] key", key.value);
    row.key = key.value;

    Text value = ReadText(s, "value", false);
    CheckLength(value.node, "[[registry]] value", value.value, 0, kMaxRegistryText,
                "the programs hold it in 256 characters");
    row.value = value.value;

    // The uninstaller skips such a row; a build that names one is a mistake.
    if (row.value.empty() && IsSharedKey(int(known - std::begin(kRegistryRoots)), row.key.c_str())) {
        Refuse(key.node, "[[registry]] key " + Show(row.key) + " under " + row.root +
                             " is shared with Windows or other programs: the uninstaller never removes it with "
                             "all its sub-keys (name the product's own key, or one value with 'value')");
    }
    return row;
}

// Refuses a manifest whose registry table lacks the key setup registers the uninstaller under:
// without that row the uninstaller would leave the Add/Remove Programs entry behind.
void CheckUninstallRow(const Manifest& m, const std::vector<const toml::table*>& tables) {
    const std::string key = std::string(kUninstallKeyPrefix) + m.name;
    const toml::node* withValue = nullptr;
    for (size_t i = 0; i < m.registry.size(); ++i) {
        const RegistryRow& row = m.registry[i];
        if (row.root != "HKLM" || !SameIgnoringCase(row.key, key)) continue;
        if (row.value.empty()) return;
        if (!withValue) withValue = tables[i]->get("value");
    }
    if (withValue) {
        Refuse(withValue, "[[registry]] row of the Add/Remove Programs key must have no value: the uninstaller "
                          "removes the whole key");
    }
    Refuse(0L, "[[registry]] lacks the Add/Remove Programs row that setup writes: root = \"HKLM\", key = '" + key +
                   "', no value");
}

void Validate(const toml::table& root, const fs::path& folder, Manifest& m) {
    Section top{root, "the manifest"};
    CheckKeys(top, {"product", "file", "folder", "registry", "signing"});

    Integer mainFile, launchFile;
    ReadProduct(root, m, mainFile, launchFile);

    // [[file]] and [[folder]] rows are two arrays to the parser: their payload keeps the manifest's order.
    struct Row {
        const toml::table* table;
        bool folder;
    };
    std::vector<Row> order;
    for (const toml::table* table : ReadRows(root, "file")) order.push_back({table, false});
    for (const toml::table* table : ReadRows(root, "folder", false)) order.push_back({table, true});
    std::stable_sort(order.begin(), order.end(), [](const Row& a, const Row& b) {
        const toml::source_position pa = a.table->source().begin, pb = b.table->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    Seen seen;
    std::vector<int> fileRows;  // the payload index of each [[file]] row
    std::vector<long> lines;    // the line of each payload row
    for (const Row& row : order) {
        if (row.folder) {
            for (PayloadRow& file : ReadFolderRow(*row.table, folder, seen)) m.files.push_back(std::move(file));
        } else {
            fileRows.push_back(int(m.files.size()));
            m.files.push_back(ReadPayloadRow(*row.table, folder, m, seen));
        }
        lines.resize(m.files.size(), LineOf(row.table));
    }
    // Rows without an id take the lowest free ones in payload order, so that rows added
    // at the end leave the earlier ones' ids as they were.
    uint32_t next = 1;
    for (size_t i = 0; i < m.files.size(); ++i) {
        if (m.files[i].id) continue;
        while (next <= kMaxResourceId &&
               (seen.ids.count(uint16_t(next)) ||
                std::find(std::begin(kReservedIds), std::end(kReservedIds), next) != std::end(kReservedIds))) {
            ++next;
        }
        if (next > kMaxResourceId) {
            Refuse(lines[i], "the payload has more files than there are free resource ids (1.." +
                                 std::to_string(kMaxResourceId) + ", less the programs' own)");
        }
        m.files[i].id = uint16_t(next++);
    }

    const std::vector<const toml::table*> registry = ReadRows(root, "registry");
    for (const toml::table* table : registry) m.registry.push_back(ReadRegistryRow(*table));

    const int64_t rows = int64_t(fileRows.size());
    const std::string range = "0.." + std::to_string(rows - 1);
    if (mainFile.value < 0 || mainFile.value >= rows) {
        Refuse(mainFile.node, "[product] main_file " + std::to_string(mainFile.value) + " is not a [[file]] row (" +
                                  range + ")");
    }
    if (launchFile.value < -1 || launchFile.value >= rows) {
        Refuse(launchFile.node, "[product] launch_file " + std::to_string(launchFile.value) +
                                    " is neither -1 nor a [[file]] row (" + range + ")");
    }
    m.mainFile = fileRows[size_t(mainFile.value)];
    m.launchFile = launchFile.value < 0 ? -1 : fileRows[size_t(launchFile.value)];

    // Setup deletes obsolete files; one that it also installs would be a contradiction.
    const toml::array* obsolete = root["product"]["obsolete_files"].as_array();
    for (size_t i = 0; i < m.obsoleteFiles.size(); ++i) {
        const auto claim = seen.names.find(Upper(m.obsoleteFiles[i]));
        if (claim == seen.names.end()) continue;
        Refuse(obsolete->get(i), "[product] obsolete_files entry " + Show(m.obsoleteFiles[i]) + " is also installed by " +
                                     (claim->second.byFolder ? claim->second.by : "a [[file]] row"));
    }

    CheckUninstallRow(m, registry);
    ReadSigning(root, folder, m);
}

// Where a character stands in the manifest text, for a message.
struct TextPosition {
    long line = 1;
    long column = 1;
};

// Screens manifest text for what toml++ 3.3 (Debian 12's) cannot take safely.
//
// It reaches __builtin_unreachable() when it asks whether certain non-ASCII
// characters (U+00A1 to U+0499 and U+2DAE to U+31A7, "é" among them) are whitespace.
// It asks that of the characters it meets outside strings and comments (between
// tokens, and through a bare value up to its end), and of the first one after a
// backslash, and the whitespace that may follow it, in a multi-line basic string.
// TOML allows non-ASCII in none of these places, so such a character is refused
// here before the parser meets it; strings and comments keep whatever they hold.
// The scan follows the parser: a quote opens a string where a key or a value
// begins, but inside a bare value (1"x") it is part of the value.
//
// It also builds, and later destroys, nested tables recursively, one level per part
// of a dotted key or table header: tens of thousands of parts overflow the stack.
// Inline tables and arrays it limits itself (256 deep); key parts are limited here.
//
// Returns the reason for refusing the text, or "" when it may be parsed.
std::string ScreenForParser(std::string_view text, TextPosition& at) {
    enum class State { Normal, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    State state = State::Normal;
    bool keyContext = true;  // a key may begin here (else a value)
    bool inBareValue = false;
    std::string nesting;     // '[' array or '{' inline table, innermost last; 'h' table header
    size_t keyParts = 1;     // of the keys in the statement so far, inline tables' included
    long line = 1;
    size_t lineStart = 0;
    const auto startsWith = [&](size_t i, std::string_view s) { return text.substr(i, s.size()) == s; };
    // Columns count characters, not bytes, as the parser's do.
    const auto found = [&](size_t i, const std::string& reason) {
        at.line = line;
        at.column = 1;
        for (size_t k = lineStart; k < i; ++k) at.column += (uint8_t(text[k]) & 0xC0) != 0x80;
        return reason;
    };
    const std::string outside = "not valid TOML: a non-ASCII character outside a string or comment";
    const std::string afterBackslash = "not valid TOML: a non-ASCII character after a backslash in a multi-line string";
    const std::string tooDeep = "a key has more than " + std::to_string(kMaxKeyParts) +
                                " dotted parts in one statement (a manifest needs two)";
    const auto newLine = [&](size_t i) {
        ++line;
        lineStart = i + 1;
    };
    // Steps over a closing delimiter and the up to two quotes before it that belong to the string.
    const auto close = [&](size_t& i, char quote) {
        i += 3;
        for (int extra = 0; extra < 2 && i < text.size() && text[i] == quote; ++extra) ++i;
        state = State::Normal;
    };
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };

    size_t i = startsWith(0, "\xEF\xBB\xBF") ? 3 : 0;  // a byte order mark is allowed
    while (i < text.size()) {
        const char c = text[i];
        const bool ascii = uint8_t(c) < 0x80;
        switch (state) {
            case State::Normal:
                if (!ascii) return found(i, outside);
                if (inBareValue) {
                    // Only these end a bare value; quotes and the rest belong to it.
                    if (!isSpace(c) && c != ',' && c != ']' && c != '}' && c != '#') break;
                    inBareValue = false;
                }
                if (c == '\n') {
                    newLine(i);
                    keyContext = nesting.empty() || nesting.back() != '[';
                    if (nesting.empty()) keyParts = 1;
                } else if (c == '#') {
                    state = State::Comment;
                } else if (c == '"' || c == '\'') {
                    const bool multi = startsWith(i, std::string(3, c));
                    state = c == '"' ? (multi ? State::MultiBasic : State::Basic)
                                     : (multi ? State::MultiLiteral : State::Literal);
                    if (multi) i += 2;
                } else if (keyContext) {
                    if (c == '.' && ++keyParts > kMaxKeyParts) return found(i, tooDeep);
                    if (c == '=') keyContext = false;
                    if (c == '[' && nesting.empty()) nesting = "h";  // a table header: [a] or [[a]]
                    if (c == ']' && !nesting.empty() && nesting.back() == 'h') nesting.pop_back();
                    if (c == '}' && !nesting.empty()) nesting.pop_back();
                } else if (c == '[' || c == '{') {
                    nesting += c;
                    keyContext = c == '{';
                } else if (c == ']' || c == '}') {
                    if (!nesting.empty()) nesting.pop_back();
                } else if (c == ',') {
                    keyContext = !nesting.empty() && nesting.back() == '{';
                } else if (!isSpace(c)) {
                    inBareValue = true;
                }
                break;
            case State::Comment:
                if (c == '\n') {
                    newLine(i);
                    state = State::Normal;
                    keyContext = nesting.empty() || nesting.back() != '[';
                    if (nesting.empty()) keyParts = 1;
                }
                break;
            case State::Basic:
            case State::Literal:
                if (c == '\n') {
                    newLine(i);
                    state = State::Normal;  // unterminated: the parser stops here
                } else if (c == (state == State::Basic ? '"' : '\'')) {
                    state = State::Normal;
                } else if (state == State::Basic && c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
                    ++i;  // an escaped character
                }
                break;
            case State::MultiBasic:
                if (c == '\\') {
                    // An escape, or a line-ending backslash that skips the whitespace after it.
                    bool skipped = false;
                    for (++i; i < text.size() && isSpace(text[i]); ++i, skipped = true) {
                        if (text[i] == '\n') newLine(i);
                    }
                    if (i < text.size() && uint8_t(text[i]) >= 0x80) {
                        return found(i, afterBackslash);
                    }
                    if (!skipped && i < text.size()) ++i;  // the escaped character
                    continue;
                }
                if (startsWith(i, "\"\"\"")) {
                    close(i, '"');
                    continue;
                }
                if (c == '\n') newLine(i);
                break;
            case State::MultiLiteral:
                if (startsWith(i, "'''")) {
                    close(i, '\'');
                    continue;
                }
                if (c == '\n') newLine(i);
                break;
        }
        ++i;
    }
    return "";
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view path) {
    // match[i][j]: whether pattern from i matches path from j, filled from the ends;
    // a table rather than backtracking, which takes exponential time on many stars.
    const size_t width = path.size() + 1;
    std::vector<char> match((pattern.size() + 1) * width, 0);
    const auto at = [&](size_t i, size_t j) -> char& { return match[i * width + j]; };
    at(pattern.size(), path.size()) = 1;
    for (size_t i = pattern.size(); i-- > 0;) {
        const bool doubleStar = pattern[i] == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*';
        const bool afterDouble = i > 0 && pattern[i - 1] == '*' && pattern[i] == '*';
        for (size_t j = path.size() + 1; j-- > 0;) {
            const bool more = j < path.size();
            char& m = at(i, j);
            if (doubleStar) {
                // "**/" also matches no folder at all; "**" otherwise any run, '/' included.
                const size_t rest = i + 2;
                m = at(rest, j) || (more && at(i, j + 1));
                if (!m && rest < pattern.size() && pattern[rest] == '/' && (j == 0 || path[j - 1] == '/')) {
                    m = at(rest + 1, j);
                }
            } else if (afterDouble) {
                m = 0;  // reached only through the first star of the pair
            } else if (pattern[i] == '*') {
                m = at(i + 1, j) || (more && path[j] != '/' && at(i, j + 1));
            } else if (pattern[i] == '?') {
                m = more && path[j] != '/' && at(i + 1, j + 1);
            } else {
                m = more && path[j] == pattern[i] && at(i + 1, j + 1);
            }
        }
    }
    return at(0, 0);
}

std::string Problem::Message() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    if (line > 0 && column > 0) out += ":" + std::to_string(column);
    return out + ": " + reason;
}

bool Parse(std::string_view text, const fs::path& path, Manifest& manifest, Problem& problem) {
    problem = Problem{path.string(), 0, 0, ""};
    const fs::path full = fs::absolute(path).lexically_normal();
    Manifest m;
    m.fileName = full.filename().string();
    m.productKey = full.parent_path().filename().string();
    TextPosition at;
    if (std::string reason = ScreenForParser(text, at); !reason.empty()) {
        problem.line = at.line;
        problem.column = at.column;
        problem.reason = reason;
        return false;
    }
    try {
        toml::table root = toml::parse(text, path.string());
        Validate(root, full.parent_path(), m);
    } catch (const toml::parse_error& e) {
        problem.line = long(e.source().begin.line);
        problem.column = long(e.source().begin.column);
        problem.reason = "not valid TOML: " + std::string(e.description());
        return false;
    } catch (const Refusal& r) {
        problem.line = r.line;
        problem.reason = r.reason;
        return false;
    }
    manifest = std::move(m);
    return true;
}

bool Load(const fs::path& path, Manifest& manifest, Problem& problem) {
    problem = Problem{path.string(), 0, 0, ""};
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        problem.reason = "is a folder, not a manifest file";
        return false;
    }
    // A device or a pipe could feed the reader without end.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        problem.reason = "is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem.reason = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // Read one byte past the limit to know that the file exceeds it, never more.
    std::string text(kMaxManifestSize + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    if (in.bad()) {
        problem.reason = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    text.resize(size_t(in.gcount()));
    if (text.size() > kMaxManifestSize) {
        problem.reason = "is larger than " + std::to_string(kMaxManifestSize >> 20) +
                         " MiB; a product manifest takes a few kilobytes";
        return false;
    }
    return Parse(text, path, manifest, problem);
}

}  // namespace wrenfield::manifest
