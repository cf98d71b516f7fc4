// What the fuzzer and deliberate abuse found in the manifest reader: each must be
// refused with a message naming the place, never crash the reader. toml++ 3.3 hits
// __builtin_unreachable() on some non-ASCII characters it tests for whitespace, and
// recurses once per part of a dotted key; the reader screens the text for both
// before parsing. The sanitized build of the tests compiles toml++ in, so that
// the sanitizers see into the parser too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "manifest.h"
#include "test_util.h"

namespace wrenfield::manifest::test {
namespace {

namespace fs = std::filesystem;

// Returns key repeated parts times, joined by dots.
std::string DottedKey(const std::string& key, size_t parts) {
    std::string out = key;
    for (size_t i = 1; i < parts; ++i) out += "." + key;
    return out;
}

struct Case {
    std::string text;
    const char* fragment;  // of the reason
    long line;
    long column;  // 0: none
};

const char kOutside[] = "not valid TOML: a non-ASCII character outside a string or comment";
const char kAfterBackslash[] = "not valid TOML: a non-ASCII character after a backslash in a multi-line string";
const char kTooDeep[] = "a key has more than 64 dotted parts";

// "é" is one of the characters the parser cannot test for whitespace; "©" too.
const Case kCases[] = {
    // 0: where the parser tests characters for whitespace
    {"name = \xC3\xA9\n", kOutside, 1, 8},
    {"[product]\nname = 1\"\xC3\xA9\"\n", kOutside, 2, 10},  // a quote inside a bare value opens no string
    {"name = 'a'\xC3\xA9\n", kOutside, 1, 11},
    {"x = [1, {a = 2}\xC3\xA9]\n", kOutside, 1, 16},
    {"[product\xC2\xA9]\n", kOutside, 1, 9},
    // 5
    {"x = \"\"\"a\\\xC3\xA9\"\"\"\n", kAfterBackslash, 1, 10},
    {"x = \"\"\"a\\  \n\n   \xC3\xA9\"\"\"\n", kAfterBackslash, 3, 4},  // the first character after a line-ending backslash
    {"x.\"#\" = \xC3\xA9\n", kOutside, 1, 9},  // the quoted key's '#' starts no comment
    // strings and comments keep what they hold: the manifest is read, and refused for what it says
    {"# \xC2\xA9 Quill Works, caf\xC3\xA9\n[product]\nname = \"Q\"\n", "[product] has no 'folder'", 2, 0},
    {"[product]\nname = \"Quillm\xC3\xA8re\"\n", "holds \"\xC3\xA8\" (U+00E8) at character 7", 2, 0},
    // 10
    {"x = [\"\xC3\xA9\", '\xC3\xA9', \"\"\"\xC3\xA9\\\n  b \xC3\xA9\"\"\", '''\xC3\xA9''']  # \xC3\xA9\n",
     "the manifest has an unknown key 'x'", 1, 0},
    {"\xEF\xBB\xBFx = 1\n", "the manifest has an unknown key 'x'", 1, 0},  // a byte order mark
    // keys nest one table per part, recursively
    {DottedKey("a", 64) + " = 1\n", "the manifest has an unknown key 'a'", 1, 0},
    {DottedKey("a", 65) + " = 1\n", kTooDeep, 1, 128},
    {"[" + DottedKey("a", 100000) + "]\n", kTooDeep, 1, 129},
    // 15
    {"[" + DottedKey("a", 40) + "]\n" + DottedKey("b", 40) + " = 1\n", "the manifest has an unknown key 'a'", 1, 0},
    {"x = {" + DottedKey("a", 40) + " = {" + DottedKey("b", 40) + " = 1}}\n", kTooDeep, 1, 0},
};

TEST(ManifestScreen, RefusesWhatTheParserCannotTakeAndKeepsTheRest) {
    TempDir dir;
    const fs::path path = dir.path() / "p" / "product.toml";
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        Manifest m;
        Problem problem;
        ASSERT_FALSE(Parse(c.text, path, m, problem)) << "row " << i;
        EXPECT_NE(problem.reason.find(c.fragment), std::string::npos)
            << "row " << i << ": " << problem.reason << "; expected " << c.fragment;
        EXPECT_EQ(problem.line, c.line) << "row " << i << ": " << problem.Message();
        if (c.column) {
            EXPECT_EQ(problem.column, c.column) << "row " << i << ": " << problem.Message();
        }
    }
}

// Inputs the fuzzer found, kept as they were found.
TEST(ManifestScreen, FuzzerFindsAreRefused) {
    const struct {
        const char* file;
        long line;
        long column;
    } finds[] = {
        {"nonascii-after-equals.toml", 16, 7},
        {"nonascii-in-bare-value-after-quote.toml", 1, 60},
    };
    for (const auto& f : finds) {
        const fs::path path = fs::path(REGRESS_DIR) / f.file;
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        Manifest m;
        Problem problem;
        ASSERT_FALSE(Load(path, m, problem)) << f.file;
        EXPECT_EQ(problem.Message(), path.string() + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) +
                                         ": " + kOutside);
    }
}

}  // namespace
}  // namespace wrenfield::manifest::test
