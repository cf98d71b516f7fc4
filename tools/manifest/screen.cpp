// A screen of manifest text before the TOML parser sees it.
#include "read.h"

#include <cstdint>

namespace wrenfield::manifest::detail {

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

}  // namespace wrenfield::manifest::detail
