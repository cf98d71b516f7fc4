// The manifest reader's own parts, shared by its files: refusals, typed
// reads of the tables' keys, the rules of names, and one reader per table.
// A refusal is thrown as a Refusal from deep inside the checks and caught by
// Keep around the smallest part that it leaves meaningless (a key, a row, a
// file of a folder row), which notes it; reading goes on with the next part,
// and Parse reports every problem noted.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "manifest.h"

namespace wrenfield::manifest::detail {

// A problem, thrown from deep inside the checks and caught by Keep.
struct Refusal {
    long line;
    std::string reason;
};

// Collects the problems noted while it lives: one manifest's reading.
class Collector {
public:
    explicit Collector(std::vector<Refusal>& into);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

private:
    std::vector<Refusal>* previous_;
};

// Notes a problem, and reading goes on (without a Collector: throws it).
void Note(Refusal refusal);

// Returns how many problems have been noted so far.
size_t Noted();

// Runs check; a refusal inside it is noted and reading goes on. Returns whether it passed.
template <class Check>
bool Keep(Check&& check) {
    try {
        check();
        return true;
    } catch (const Refusal& refusal) {
        Note(refusal);
        return false;
    }
}

// Returns the line where node begins, 0 when toml++ does not know it.
long LineOf(const toml::node* node);

[[noreturn]] void Refuse(long line, std::string reason);
[[noreturn]] void Refuse(const toml::node* at, std::string reason);

// Returns text quoted for a message, with anything unprintable shown as \xNN.
std::string Show(std::string_view text);

// Returns the TOML name of a node's type, for "must be ..., not ..." messages.
const char* TypeName(toml::node_type type);

// ASCII-only case folding: the programs compare registry keys the same way.
bool SameIgnoringCase(std::string_view a, std::string_view b);
// Upper case as Windows compares names: ASCII, and the characters beyond it
// by Unicode's simple upper case.
std::string Upper(std::string_view text);

// A table of the manifest and how messages name it ("[product]", "[[file]]").
struct Section {
    const toml::table& table;
    std::string label;
};

// Notes each key (in file order) of section that is not among known.
void CheckKeys(const Section& s, std::initializer_list<std::string_view> known);

// Returns the node of key in section; refuses when a required key is missing.
const toml::node* Find(const Section& s, std::string_view key, bool required);

// Refuses node unless it is of the given type.
void RequireType(const Section& s, std::string_view key, const toml::node& node, toml::node_type type);

// Refuses text unless every byte is printable ASCII.
void CheckPrintable(const toml::node* at, const std::string& field, std::string_view text);

// Refuses text shorter than min or longer than max characters (its bytes:
// pass a name's ansi); why says what limits it.
void CheckLength(const toml::node* at, const std::string& field, std::string_view text, size_t min, size_t max,
                 const std::string& why);

// A printable text: the value of key, or "" when an optional key is absent.
struct Text {
    std::string value;
    const toml::node* node = nullptr;
    std::string ansi;  // a name's bytes in the code page (ReadName); else empty
};

// The string at key (a missing required one, or another type, is refused), unchecked.
Text ReadString(const Section& s, std::string_view key, bool required);

Text ReadText(const Section& s, std::string_view key, bool required);

// What names are held to in the manifest being read: its code page and the
// proposed install folder, kProposedRoot and [product] folder. Set by
// ReadProduct; until then, and where folder cannot be read, names are
// measured against the shortest proposal.
struct NameRules {
    int codePage = 0;  // 0: names are printable ASCII
    size_t proposal = kShortestProposal;  // the proposed install folder's length, in the code page
    std::string proposalText;             // for messages; empty: the shortest
};
void SetNameRules(NameRules rules);
const NameRules& CurrentNameRules();

// Refuses text that the programs cannot take as a name: not UTF-8, a
// control character, without a code page anything but printable ASCII, with
// one a character that the code page lacks. Returns its bytes in the code
// page (the text itself without one).
std::string CheckName(const toml::node* at, const std::string& field, std::string_view text);

// Returns a checked name's bytes in the code page of the rules.
std::string Ansi(std::string_view text);

// A name: ReadText that takes what CheckName takes, with its bytes in ansi.
Text ReadName(const Section& s, std::string_view key, bool required);

// A name of min..max bytes in the code page; why says what holds it.
Text ReadSizedName(const Section& s, std::string_view key, bool required, size_t min, size_t max,
                   const std::string& why);

// A text of min..max characters; why says what holds it.
Text ReadSizedText(const Section& s, std::string_view key, bool required, size_t min, size_t max,
                   const std::string& why);

struct Integer {
    int64_t value = 0;
    const toml::node* node = nullptr;
};

Integer ReadInteger(const Section& s, std::string_view key);

// Returns the tables of the array of tables key ("file", "registry"); refuses anything else,
// and no rows at all where rows are required.
std::vector<const toml::table*> ReadRows(const toml::table& root, std::string_view key, bool required = true);

// Returns the absolute path of an existing file that the key names relative
// to the manifest's folder.
std::string ReadFilePath(const Section& s, std::string_view key, const toml::node& node,
                         const std::filesystem::path& folder);

// Characters that no single Windows name holds.
extern const std::string_view kBadSingleNameChars;

// Refuses a name that Windows would take for a device whatever its extension ("NUL.txt").
void CheckNotDevice(const toml::node* at, const std::string& field, std::string_view text, std::string_view part);

// Refuses a name with a part that names a device, before its bytes are looked at:
// "COM\xC2\xB9.txt" is a device before it is a name that is not ASCII.
void CheckNoDevice(const toml::node* at, const std::string& field, std::string_view text);

// Refuses the first character of text found in bad.
void CheckChars(const toml::node* at, const std::string& field, std::string_view text, std::string_view bad);

// Checks a single file or folder name: the product name, the proposed folder.
void CheckSingleName(const toml::node* at, const std::string& field, std::string_view text);

// Checks a name relative to the install folder: a payload or an obsolete file.
void CheckInstalledName(const toml::node* at, const std::string& field, std::string_view text);

// Checks a registry key path below a root: setup and the uninstaller open it as given.
void CheckRegistryKey(const toml::node* at, const std::string& field, std::string_view key);

// The proposed install folder and its length, for a message.
std::string Proposal();

// The longest folder part of an installed name under the proposed install folder.
size_t MaxInstalledFolder();

// Refuses a payload name whose folder part is too long for setup to expand the file beside it.
void CheckInstalledFolder(const toml::node* at, const std::string& field, const std::string& name);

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
    size_t patterns = 0;                    // include and exclude entries so far
};

// Records that a row installs name; refuses a name that an earlier row installs already.
void ClaimName(const toml::node* at, const std::string& field, const std::string& name, Claim claim, Seen& seen);

// Reads [product] into m; the row indexes are checked once the rows are known.
// Its files (setup_icon) are named relative to folder.
void ReadProduct(const toml::table& root, const std::filesystem::path& folder, Manifest& m, Integer& mainFile,
                 Integer& launchFile);

// Reads [product] copyright: one line of text in any script; "" when absent.
std::string ReadCopyright(const Section& s);

// Reads [product] setup_icon, an icon file checked as windres will read it,
// into m.setupIcon and m.setupIconData.
void ReadSetupIcon(const Section& s, const std::filesystem::path& folder, Manifest& m);

// Reads [signing]: the certificate and private key (PEM or DER files) that
// sign both programs, and the RFC 3161 time-stamp server, if any.
void ReadSigning(const toml::table& root, const std::filesystem::path& folder, Manifest& m);

// Reads one [[file]] row, as far as it can be read (its problems noted).
PayloadRow ReadPayloadRow(const toml::table& table, const std::filesystem::path& folder, const Manifest& m,
                          Seen& seen);

// Refuses each file too large for setup to carry, and a payload too large
// together; lines holds each row's line. Built files are made later and not counted.
void CheckPayloadSizes(const std::vector<PayloadRow>& files, const std::vector<long>& lines);

// Reads one [[folder]] row: a payload row for each file it takes, in byte order of their paths.
std::vector<PayloadRow> ReadFolderRow(const toml::table& table, const std::filesystem::path& folder, Seen& seen);

// Reads one [[registry]] row into row, as far as it can be read; returns whether all of it was read.
bool ReadRegistryRow(const toml::table& table, RegistryRow& row);

// Refuses a manifest whose registry table lacks the key setup registers the uninstaller under:
// without that row the uninstaller would leave the Add/Remove Programs entry behind.
void CheckUninstallRow(const Manifest& m, const std::vector<const toml::table*>& tables);
// Refuses the registry rows that do not name something of the product's own.
void CheckRegistryOwnership(const Manifest& m, const std::vector<const toml::table*>& tables);

// Where a character stands in the manifest text, for a message.
struct TextPosition {
    long line = 1;
    long column = 1;
};

// Screens manifest text for what the TOML parser cannot take safely. Returns
// the reason for refusing the text, or "" when it may be parsed.
std::string ScreenForParser(std::string_view text, TextPosition& at);

}  // namespace wrenfield::manifest::detail
