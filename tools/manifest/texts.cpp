// The texts that the programs take: printable ASCII, and names in the
// manifest's code page; and how messages show a text.
#include <locale.h>
#include <wctype.h>

#include <cstdio>

#include "codepage.h"
#include "read.h"

namespace wrenfield::manifest::detail {

// Returns text quoted for a message: printable characters of UTF-8 as they
// are (so that a name can be pasted back), anything else as \xNN.
std::string Show(std::string_view text) {
    // Walks text one character at a time. A multi-byte UTF-8 sequence whose code point is U+00A0
    // or above is copied whole. Anything else is handled one byte at a time: printable ASCII stays
    // as it is and every other byte becomes \xNN. Example: "é" (C3 A9) is kept, but U+0085 (C2 85)
    // is below U+00A0 and shows as \xC2\x85.
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        const size_t length = Utf8Length(text, i);
        // When Utf8Length gives 0 (no character starts here), no code point is read and the byte
        // takes the \xNN path.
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
            // "\xNN" is four characters plus the terminator, so it fits in hex[8].
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        ++i;
    }
    return out + "\"";
}


namespace {

// Appends the UTF-8 form of point.
void AppendUtf8(std::string& out, char32_t point) {
    // Encodes point in one to four bytes, by range. Example: U+00C9 gives 0xC0|(0xC9>>6) = C3,
    // then 0x80|(0xC9&0x3F) = 89.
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
    // Made once, on the first call, and shared after that. newlocale gives locale_t(0) when it
    // fails, and Upper then upper-cases ASCII only.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

}  // namespace

std::string Upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // ASCII bytes count as length 1 without asking Utf8Length.
        const size_t length = uint8_t(c) < 0x80 ? 1 : Utf8Length(text, i);
        // Three cases are copied a byte at a time, with only 'a' to 'z' changed: ASCII bytes,
        // bytes that begin no UTF-8 character (length 0), and every non-ASCII character when there
        // is no C.UTF-8 locale.
        if (length <= 1 || !UnicodeCase()) {
            out += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            ++i;
            continue;
        }
        // The upper-cased code point is encoded again, so the result's bytes can differ from the
        // input's.
        AppendUtf8(out, char32_t(towupper_l(wint_t(CodePoint(text, i)), UnicodeCase())));
        i += length;
    }
    return out;
}


namespace {

// The position of the character at text[at], counting characters of UTF-8 from 1.
size_t CharacterNumber(std::string_view text, size_t at) {
    size_t number = 1;
    // Counts the bytes before at that are not continuation bytes (10xxxxxx). Example: in
    // "Quillmère", "è" starts at byte 6, so it is character 1+6 = 7.
    for (size_t i = 0; i < at; ++i) number += (uint8_t(text[i]) & 0xC0) != 0x80;
    return number;
}

// The first character of text that is not printable ASCII, or npos.
size_t FirstNotPrintable(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Stops at control bytes, at DEL, and at any byte of a multi-byte character.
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
        // Puts a comma before each entry after the first and "or" before the last. Example: {1252,
        // 1250, 932} gives "1252, 1250 or 932".
        out += (i == 0 ? "" : i + 1 == codePages.size() ? " or " : ", ") + std::to_string(codePages[i]);
    }
    return out;
}

// Stored by SetNameRules and read by CheckName and Ansi. Each thread has its own copy, so rules
// set on one thread do not apply on another.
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
    // Text that is all printable ASCII is returned as it is, whatever the code page. Otherwise the
    // characters from the first unprintable byte on are checked for UTF-8 and for controls before
    // any code page is looked at, so those refusals come first.
    const size_t first = FirstNotPrintable(text);
    if (first == std::string_view::npos) return std::string(text);
    const std::string head = field + " " + Show(text) + " holds ";
    for (size_t i = first; i < text.size();) {
        const size_t length = Utf8Length(text, i);
        if (length == 0) Refuse(at, head + Where(text, i) + ", which does not begin a character of UTF-8");
        const char32_t point = CodePoint(text, i);
        // Covers C0 controls, DEL and the C1 controls (U+007F to U+009F).
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) {
            Refuse(at, head + Where(text, i) + ", which Windows names cannot hold");
        }
        i += length;
    }
    // With no code page there is nothing to convert into. The message names the code pages that
    // hold the whole text, or 65001 when none of them does.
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
    // A badLength of 0 means the whole text converted. Otherwise badOffset and badLength locate
    // the character that failed, and separatorByte says whether it was stored with a '\\' byte.
    const Converted converted = ToCodePage(rules.codePage, text);
    if (converted.badLength == 0) return converted.bytes;
    const std::string what = head + Where(text, converted.badOffset);
    if (converted.separatorByte) {
        Refuse(at, what + ", which code page " + std::to_string(rules.codePage) +
                       " stores with a byte '\\', where the programs would split the name; rename it");
    }
    // Only the failing character is looked up, so the list names the code pages that have that
    // character, not the whole name.
    const std::vector<int> holding = CodePagesHolding(text.substr(converted.badOffset, converted.badLength));
    Refuse(at, what + ", which code page " + std::to_string(rules.codePage) + " does not have" +
                   (holding.empty() ? std::string() : " (" + List(holding) + " ha" + (holding.size() == 1 ? "s" : "ve") + " it)") +
                   ": one setup program takes one code page; rename it" +
                   (rules.codePage == 65001 ? "" : ", or build for another code page"));
}

std::string Ansi(std::string_view text) {
    // Gives the same bytes CheckName returns. It converts only when there is a code page and a
    // byte that is not printable ASCII, and it expects CheckName to have accepted the text
    // already.
    if (rules.codePage == 0 || FirstNotPrintable(text) == std::string_view::npos) return std::string(text);
    const Converted converted = ToCodePage(rules.codePage, text);
    if (converted.badLength != 0) Refuse(0L, "internal error: " + Show(text) + " was not checked as a name");
    return converted.bytes;
}

Text ReadName(const Section& s, std::string_view key, bool required) {
    Text t = ReadString(s, key, required);
    // Only a key that is present (t.node set) is checked and given its converted form in t.ansi.
    if (t.node) t.ansi = CheckName(t.node, s.label + " " + std::string(key), t.value);
    return t;
}

Text ReadSizedName(const Section& s, std::string_view key, bool required, size_t min, size_t max,
                   const std::string& why) {
    Text t = ReadName(s, key, required);
    // The length is checked on t.ansi, the converted bytes, not on the UTF-8 t.value.
    CheckLength(t.node, s.label + " " + std::string(key), t.ansi, min, max, why);
    return t;
}

}  // namespace wrenfield::manifest::detail
