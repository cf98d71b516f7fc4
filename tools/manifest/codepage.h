// Windows ANSI code pages: the names a product installs are UTF-8 in its
// manifest and on the build machine, and the programs, which call the ANSI
// functions, take them as bytes of the system's ANSI code page. A manifest
// with `codepage` has its names converted to that code page at build time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wrenfield::manifest {

// The code pages that Windows uses as its ANSI code page (GetACP): the
// single-byte ones, the four double-byte ones of East Asia, and UTF-8.
inline constexpr int kAnsiCodePages[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258,
                                         874,  932,  936,  949,  950,  65001};

// Returns whether number is one of kAnsiCodePages and iconv can convert to it.
bool IsKnownCodePage(int number);

// What a conversion found.
struct Converted {
    std::string bytes;          // the text in the code page, as far as it went
    size_t badOffset = 0;       // where the first character that it lacks starts, in the UTF-8 text
    size_t badLength = 0;       // its length in bytes; 0: every character converted
    bool separatorByte = false; // it lacks none, but one takes a byte '\\' (double-byte code pages)
};

// Converts UTF-8 text to code page codePage (one IsKnownCodePage accepts).
// Stops at the first character that the code page lacks, and at one that
// it stores with a '\\' byte, which the programs would read as a folder separator.
Converted ToCodePage(int codePage, std::string_view utf8);

// Returns the length of the UTF-8 character at text[at] (1..4), or 0 when no
// valid character starts there.
size_t Utf8Length(std::string_view text, size_t at);

// Returns the code point of the valid UTF-8 character at text[at].
char32_t CodePoint(std::string_view text, size_t at);

// Returns a character for a message: itself in quotes and its code point,
// "\"é\" (U+00E9)"; a control character by its code point alone.
std::string ShowCharacter(std::string_view text, size_t at);

// Returns the code pages of kAnsiCodePages but UTF-8 that hold every
// character of text, in the order of that list.
std::vector<int> CodePagesHolding(std::string_view utf8);

}  // namespace wrenfield::manifest
