// Conversion of names from UTF-8 to a Windows ANSI code page, through iconv.
#include "codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

namespace wrenfield::manifest {

namespace {

// iconv's name of a code page.
std::string IconvName(int codePage) { return codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage); }

// One converter per code page and thread, opened once: a product's names are
// converted a character at a time.
class Converters {
public:
    // Failed opens are stored as iconv_t(-1) and are skipped, since only real descriptors can be
    // closed.
    ~Converters() {
        for (auto& [number, cd] : open_) {
            if (cd != iconv_t(-1)) iconv_close(cd);
        }
    }
    // emplace inserts only on a code page's first request, so a failed iconv_open is remembered
    // too and is not retried: later calls return iconv_t(-1) again.
    iconv_t Get(int codePage) {
        auto [at, fresh] = open_.emplace(codePage, iconv_t(-1));
        if (fresh) at->second = iconv_open(IconvName(codePage).c_str(), "UTF-8");
        return at->second;
    }

private:
    std::map<int, iconv_t> open_;
};

// Each thread has its own map, so a descriptor, which carries conversion state, is never used by
// two threads at once; its converters are closed when the thread ends.
thread_local Converters converters;

// Converts one UTF-8 character; false when the code page lacks it.
bool ConvertCharacter(iconv_t cd, std::string_view character, std::string& out) {
    // in takes at most 4 bytes, so character must be one that Utf8Length measured (1..4 bytes); 16
    // output bytes leave room for a multibyte result and a closing shift sequence.
    char in[4], buffer[16];
    std::copy(character.begin(), character.end(), in);
    char* from = in;
    char* to = buffer;
    size_t fromLeft = character.size(), toLeft = sizeof buffer;
    // Resets the descriptor so that a shift state left by an earlier character, or by a failed
    // call, does not change this one's bytes.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial state
    // fromLeft != 0 catches a character that was only partly consumed, which also counts as one
    // the code page lacks.
    if (iconv(cd, &from, &fromLeft, &to, &toLeft) == size_t(-1) || fromLeft != 0) return false;
    // A code page whose converter has shift states ends them here.
    if (iconv(cd, nullptr, nullptr, &to, &toLeft) == size_t(-1)) return false;
    // Appends only the bytes written, to - buffer of them.
    out.append(buffer, size_t(to - buffer));
    return true;
}

}  // namespace

bool IsKnownCodePage(int number) {
    // A code page outside the list is refused before any converter is opened for it.
    if (std::find(std::begin(kAnsiCodePages), std::end(kAnsiCodePages), number) == std::end(kAnsiCodePages)) {
        return false;
    }
    iconv_t cd = converters.Get(number);
    if (cd == iconv_t(-1)) return false;
    // The programs take the ASCII characters of names as themselves ('\\' above all).
    for (char c = 0x20; c < 0x7F; ++c) {
        std::string out;
        if (!ConvertCharacter(cd, std::string_view(&c, 1), out) || out != std::string(1, c)) return false;
    }
    return true;
}

size_t Utf8Length(std::string_view text, size_t at) {
    // byte() yields 0 past the end, so a sequence cut short fails the continuation check below
    // instead of reading beyond text.
    const auto byte = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : 0; };
    const uint8_t lead = byte(at);
    size_t length;
    char32_t least;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; leads
    // above 0xF4 would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, least = 0x10000;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    const char32_t point = CodePoint(text, at);
    // Rejects overlong forms, code points above U+10FFFF and surrogates, for example E0 80 80
    // decodes to 0, below 0x800, and ED A0 80 to the surrogate 0xD800.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

char32_t CodePoint(std::string_view text, size_t at) {
    const uint8_t lead = uint8_t(text[at]);
    if (lead < 0x80) return lead;
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The lead keeps 0x7F >> length of its bits: 0x1F, 0x0F or 0x07; for C3 A9 that gives 0xC3 &
    // 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t point = lead & (0x7F >> length);
    // Stops at the end of text, so a truncated sequence yields a partial value instead of a read
    // past the end.
    for (size_t i = 1; i < length && at + i < text.size(); ++i) point = (point << 6) | (uint8_t(text[at + i]) & 0x3F);
    return point;
}

std::string ShowCharacter(std::string_view text, size_t at) {
    const size_t length = Utf8Length(text, at);
    char code[16];
    if (length == 0) {
        // A byte that starts no valid character is shown in hex, for example "byte 0xFF".
        std::snprintf(code, sizeof code, "byte 0x%02X", uint8_t(text[at]));
        return code;
    }
    const char32_t point = CodePoint(text, at);
    // At least four hex digits: U+00E9, U+1F600.
    std::snprintf(code, sizeof code, "U+%04X", unsigned(point));
    // C0 controls, DEL and C1 controls are shown by their code alone, so the message itself stays
    // printable.
    const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
    if (control) return std::string("a control character (") + code + ")";
    return "\"" + std::string(text.substr(at, length)) + "\" (" + code + ")";
}

Converted ToCodePage(int codePage, std::string_view utf8) {
    Converted result;
    iconv_t cd = converters.Get(codePage);
    // Converts one character at a time so that a failure can point at the exact UTF-8 offset and
    // length of the character.
    for (size_t at = 0; at < utf8.size();) {
        const size_t length = Utf8Length(utf8, at);
        std::string bytes;
        // An invalid byte has length 0, so badLength is raised to 1 and stays nonzero for every
        // failure; an unopened converter fails at the first character, while empty text returns
        // with badLength 0.
        if (length == 0 || cd == iconv_t(-1) || !ConvertCharacter(cd, utf8.substr(at, length), bytes)) {
            result.badOffset = at;
            result.badLength = std::max<size_t>(length, 1);
            return result;
        }
        // In 932, 936 and 950 a second byte may be 0x5C: the programs split names there.
        if (bytes.size() > 1 && bytes.find('\\') != std::string::npos) {
            result.badOffset = at;
            result.badLength = length;
            result.separatorByte = true;
            return result;
        }
        // On failure, bytes keeps the converted prefix up to the offending character.
        result.bytes += bytes;
        at += length;
    }
    return result;
}

std::vector<int> CodePagesHolding(std::string_view utf8) {
    std::vector<int> holding;
    for (int codePage : kAnsiCodePages) {
        // UTF-8 is left out of the list it returns, and code pages that iconv cannot open or that
        // change ASCII are never offered.
        if (codePage == 65001 || !IsKnownCodePage(codePage)) continue;
        const Converted converted = ToCodePage(codePage, utf8);
        // A separator byte also sets badLength, so such code pages do not count as holding the
        // text.
        if (converted.badLength == 0) holding.push_back(codePage);
    }
    return holding;
}

}  // namespace wrenfield::manifest
