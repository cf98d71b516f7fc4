// Reading helpers for the manifest's tables: typed, required or optional
// keys and printable texts of bounded length, each refusal naming its line.
#include "read.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>

#include "codepage.h"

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

// Returns text quoted for a message: printable characters of UTF-8 as they
// are (so that a name can be pasted back), anything else as \xNN.
std::string Show(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        const size_t length = Utf8Length(text, i);
        const char32_t point = length ? CodePoint(text, i) : 0;
        if (length > 1 && point >= 0xA0) {
            out += text.substr(i, length);
            i += length;
            continue;
        }
        if (c >= 0x20 && c <= 0x7E) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        ++i;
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

namespace {

// Appends the UTF-8 form of point.
void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

// Unicode's upper case, as Windows compares names beyond ASCII ("é" and "É"
// name one file); null where the build machine has no C.UTF-8.
locale_t UnicodeCase() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

}  // namespace

std::string Upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const size_t length = uint8_t(c) < 0x80 ? 1 : Utf8Length(text, i);
        if (length <= 1 || !UnicodeCase()) {
            out += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            ++i;
            continue;
        }
        AppendUtf8(out, char32_t(towupper_l(wint_t(CodePoint(text, i)), UnicodeCase())));
        i += length;
    }
    return out;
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

namespace {

// The position of the character at text[at], counting characters of UTF-8 from 1.
size_t CharacterNumber(std::string_view text, size_t at) {
    size_t number = 1;
    for (size_t i = 0; i < at; ++i) number += (uint8_t(text[i]) & 0xC0) != 0x80;
    return number;
}

// The first character of text that is not printable ASCII, or npos.
size_t FirstNotPrintable(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (uint8_t(text[i]) < 0x20 || uint8_t(text[i]) > 0x7E) return i;
    }
    return std::string_view::npos;
}

std::string Where(std::string_view text, size_t at) {
    return ShowCharacter(text, at) + " at character " + std::to_string(CharacterNumber(text, at));
}

std::string List(const std::vector<int>& codePages) {
    std::string out;
    for (size_t i = 0; i < codePages.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == codePages.size() ? " or " : ", ") + std::to_string(codePages[i]);
    }
    return out;
}

thread_local NameRules rules;

}  // namespace

// Refuses text unless every byte is printable ASCII.
void CheckPrintable(const toml::node* at, const std::string& field, std::string_view text) {
    if (size_t i = FirstNotPrintable(text); i != std::string_view::npos) {
        Refuse(at, field + " " + Show(text) + " holds " + Where(text, i) +
                       ": the programs take printable ASCII only here (they use the ANSI code page)");
    }
}

void SetNameRules(NameRules r) { rules = std::move(r); }
const NameRules& CurrentNameRules() { return rules; }

std::string CheckName(const toml::node* at, const std::string& field, std::string_view text) {
    const size_t first = FirstNotPrintable(text);
    if (first == std::string_view::npos) return std::string(text);
    const std::string head = field + " " + Show(text) + " holds ";
    for (size_t i = first; i < text.size();) {
        const size_t length = Utf8Length(text, i);
        if (length == 0) Refuse(at, head + Where(text, i) + ", which does not begin a character of UTF-8");
        const char32_t point = CodePoint(text, i);
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) {
            Refuse(at, head + Where(text, i) + ", which Windows names cannot hold");
        }
        i += length;
    }
    if (rules.codePage == 0) {
        const std::vector<int> holding = CodePagesHolding(text);
        Refuse(at, head + Where(text, first) +
                       ": without a code page the programs take names of printable ASCII only. Set codepage in "
                       "[product] to the Windows ANSI code page of the systems it is for" +
                       (holding.empty() ? std::string(" (no single-byte or East Asian code page holds all of it; "
                                                      "65001, UTF-8, does)")
                                        : " (" + List(holding) + " hold" + (holding.size() == 1 ? "s" : "") +
                                              " all of it)") +
                       ", or rename it");
    }
    const Converted converted = ToCodePage(rules.codePage, text);
    if (converted.badLength == 0) return converted.bytes;
    const std::string what = head + Where(text, converted.badOffset);
    if (converted.separatorByte) {
        Refuse(at, what + ", which code page " + std::to_string(rules.codePage) +
                       " stores with a byte '\\', where the programs would split the name; rename it");
    }
    const std::vector<int> holding = CodePagesHolding(text.substr(converted.badOffset, converted.badLength));
    Refuse(at, what + ", which code page " + std::to_string(rules.codePage) + " does not have" +
                   (holding.empty() ? std::string() : " (" + List(holding) + " ha" + (holding.size() == 1 ? "s" : "ve") + " it)") +
                   ": one setup program takes one code page; rename it" +
                   (rules.codePage == 65001 ? "" : ", or build for another code page"));
}

std::string Ansi(std::string_view text) {
    if (rules.codePage == 0 || FirstNotPrintable(text) == std::string_view::npos) return std::string(text);
    const Converted converted = ToCodePage(rules.codePage, text);
    if (converted.badLength != 0) Refuse(0L, "internal error: " + Show(text) + " was not checked as a name");
    return converted.bytes;
}

Text ReadName(const Section& s, std::string_view key, bool required) {
    Text t;
    t.node = Find(s, key, required);
    if (!t.node) return t;
    RequireType(s, key, *t.node, toml::node_type::string);
    t.value = t.node->as_string()->get();
    t.ansi = CheckName(t.node, s.label + " " + std::string(key), t.value);
    return t;
}

Text ReadSizedName(const Section& s, std::string_view key, bool required, size_t min, size_t max,
                   const std::string& why) {
    Text t = ReadName(s, key, required);
    CheckLength(t.node, s.label + " " + std::string(key), t.ansi, min, max, why);
    return t;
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
