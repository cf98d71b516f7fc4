// Reading helpers for the manifest's tables: typed, required or optional
// keys and printable texts of bounded length, each refusal naming its line.
#include "read.h"

#include <algorithm>
#include <cstdio>

namespace wrenfield::manifest::detail {

namespace fs = std::filesystem;

// Returns the line where node begins, 0 when toml++ does not know it.
long LineOf(const toml::node* node) { return node ? long(node->source().begin.line) : 0; }

[[noreturn]] void Refuse(long line, std::string reason) { throw Refusal{line, std::move(reason)}; }
[[noreturn]] void Refuse(const toml::node* at, std::string reason) { Refuse(LineOf(at), std::move(reason)); }

namespace {
// The problems of the manifest being read; one reading at a time per thread.
thread_local std::vector<Refusal>* noted = nullptr;
}  // namespace

Collector::Collector(std::vector<Refusal>& into) : previous_(noted) { noted = &into; }
Collector::~Collector() { noted = previous_; }

void Note(Refusal refusal) {
    if (!noted) throw refusal;
    noted->push_back(std::move(refusal));
}

size_t Noted() { return noted ? noted->size() : 0; }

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

// Notes each key (in file order) of section that is not among known.
void CheckKeys(const Section& s, std::initializer_list<std::string_view> known) {
    std::vector<const toml::key*> unknown;
    for (auto&& [key, node] : s.table) {
        if (std::find(known.begin(), known.end(), key.str()) == known.end()) unknown.push_back(&key);
    }
    std::stable_sort(unknown.begin(), unknown.end(), [](const toml::key* a, const toml::key* b) {
        return a->source().begin.line < b->source().begin.line;
    });
    for (const toml::key* key : unknown) {
        Note({long(key->source().begin.line), s.label + " has an unknown key '" + std::string(key->str()) + "'"});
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

// Refuses text shorter than min or longer than max characters; why says what limits it.
void CheckLength(const toml::node* at, const std::string& field, std::string_view text, size_t min, size_t max,
                 const std::string& why) {
    if (text.size() < min) Refuse(at, field + " is empty");
    if (text.size() > max) {
        Refuse(at, field + " is " + std::to_string(text.size()) + " characters long; at most " + std::to_string(max) +
                       " fit (" + why + ")");
    }
}

Text ReadString(const Section& s, std::string_view key, bool required) {
    Text t;
    t.node = Find(s, key, required);
    if (!t.node) return t;
    RequireType(s, key, *t.node, toml::node_type::string);
    t.value = t.node->as_string()->get();
    return t;
}

Text ReadText(const Section& s, std::string_view key, bool required) {
    Text t = ReadString(s, key, required);
    if (t.node) CheckPrintable(t.node, s.label + " " + std::string(key), t.value);
    return t;
}

// A text of min..max characters; why says what holds it.
Text ReadSizedText(const Section& s, std::string_view key, bool required, size_t min, size_t max,
                   const std::string& why) {
    Text t = ReadText(s, key, required);
    CheckLength(t.node, s.label + " " + std::string(key), t.value, min, max, why);
    return t;
}

Integer ReadInteger(const Section& s, std::string_view key) {
    Integer i;
    i.node = Find(s, key, true);
    RequireType(s, key, *i.node, toml::node_type::integer);
    i.value = i.node->as_integer()->get();
    return i;
}

// Returns the tables of the array of tables key ("file", "registry"); refuses anything else,
// and no rows at all where rows are required.
std::vector<const toml::table*> ReadRows(const toml::table& root, std::string_view key, bool required) {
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

// Returns the absolute path of an existing file that the key names relative
// to the manifest's folder.
std::string ReadFilePath(const Section& s, std::string_view key, const toml::node& node, const fs::path& folder) {
    RequireType(s, key, node, toml::node_type::string);
    const std::string& text = node.as_string()->get();
    const std::string name = s.label + " " + std::string(key);
    const std::string field = name + " " + Show(text);
    CheckLength(&node, name, text, 1, kMaxBuildPath, "a path of the build machine: PATH_MAX, 4096 bytes with its terminator");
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

}  // namespace wrenfield::manifest::detail
