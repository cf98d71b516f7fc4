// The szdd command-line tool: a round trip through files, and failures that must
// exit non-zero, name the file, and leave no output (not even a temporary one).
#include <gtest/gtest.h>

#include <set>

#include "cli_util.h"
#include "szdd.h"
#include "test_util.h"

namespace szdd::test {
namespace {

const Bytes kText = ToBytes("Setup copies the files.\nSetup copies the files again.\n");

// Compresses, reads the header back with info, then expands; the final listing holds exactly the
// three names, so no temporary file survives any of the three commands. The expected 't' matches
// the last character of the name notes.txt.
TEST(Cli, CompressInfoExpandRoundTrip) {
    TempDir dir;
    WriteBytes(dir.File("notes.txt"), kText);

    RunResult r = RunCli(dir, {"compress", "notes.txt", "notes.tx_"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    r = RunCli(dir, {"info", "notes.tx_"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("signature:       ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("last character:  't'"), std::string::npos) << r.out;
    // The stored size is checked against the real size of the file that compress wrote, read back
    // from disk.
    EXPECT_NE(r.out.find("expanded size:   " + std::to_string(kText.size()) + " bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stored size:     " + std::to_string(ReadBytes(dir.File("notes.tx_")).size())),
              std::string::npos)
        << r.out;

    r = RunCli(dir, {"expand", "notes.tx_", "back.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadBytes(dir.File("back.txt")) == kText);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"notes.txt", "notes.tx_", "back.txt"}));
}

TEST(Cli, LastCharacterCanBeGiven) {
    TempDir dir;
    WriteBytes(dir.File("setup.exe"), kText);
    // An empty value after "--last-char=" is accepted and stores a zero byte; each pass overwrites
    // setup.ex_, so every check reads that pass's output.
    for (const auto& [option, expected] : std::vector<std::pair<std::string, uint8_t>>{
             {"--last-char=Q", 'Q'}, {"--last-char=", 0}}) {
        RunResult r = RunCli(dir, {"compress", "setup.exe", "setup.ex_", option});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Bytes packed = ReadBytes(dir.File("setup.ex_"));
        Info info;
        ASSERT_EQ(ReadInfo(packed.data(), packed.size(), info), Error::Ok);
        EXPECT_EQ(info.lastChar, expected) << option;
    }
}

// Per the table, exitCode is 1 when a file cannot be read, written or parsed, and 2 for a
// malformed command line.
struct FailCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string mentions;  // expected in the error message
};

// Names the case in test listings.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

const FailCase kFailCases[] = {
    {"CompressMissingInput", {"compress", "missing.txt", "out"}, 1, "missing.txt"},
    {"CompressFolder", {"compress", "folder", "out"}, 1, "folder"},
    {"CompressTooLarge", {"compress", "huge.bin", "out"}, 1, "huge.bin: too large"},
    {"CompressIntoMissingFolder", {"compress", "plain.txt", "nowhere/out"}, 1, "nowhere/out"},
    {"ExpandPlainText", {"expand", "plain.txt", "out"}, 1, "plain.txt: not an SZDD file"},
    {"ExpandTruncated", {"expand", "cut.tx_", "out"}, 1, "cut.tx_"},
    {"ExpandOverExistingFile", {"expand", "cut.tx_", "keep.txt"}, 1, "cut.tx_"},
    // The temporary file is written, then cannot replace a folder: it must go away.
    {"ExpandOntoFolder", {"expand", "good.tx_", "folder"}, 1, "folder: cannot create"},
    {"InfoPlainText", {"info", "plain.txt"}, 1, "plain.txt"},
    {"LastCharTooLong", {"compress", "plain.txt", "out", "--last-char", "ab"}, 2, "one character"},
    {"LastCharOnExpand", {"expand", "good.tx_", "out", "--last-char", "a"}, 2, "--last-char"},
    {"UnknownCommand", {"squeeze", "plain.txt", "out"}, 2, "squeeze"},
    {"MissingOperand", {"compress", "plain.txt"}, 2, "usage"},
    {"NoArguments", {}, 2, "usage"},
};

class CliFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(CliFails, ExitsNonZeroAndLeavesNoOutput) {
    const FailCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir.File("plain.txt"), kText);
    // The good file is made in memory with the library itself; cut.tx_ drops its last 3 bytes, so
    // its header parses but expanding it fails partway.
    Bytes good = Compress(kText.data(), kText.size(), 't');
    WriteBytes(dir.File("good.tx_"), good);
    WriteBytes(dir.File("cut.tx_"), Bytes(good.begin(), good.end() - 3));
    WriteBytes(dir.File("keep.txt"), ToBytes("old"));
    std::filesystem::create_directory(dir.path() / "folder");
    {
        // The file is one byte past kMaxExpandedSize; resize_file leaves it sparse, so the test
        // costs no real disk space and the tool must refuse it by its size.
        std::ofstream(dir.File("huge.bin")).close();
        std::filesystem::resize_file(dir.File("huge.bin"), uint64_t(kMaxExpandedSize) + 1);  // sparse
    }
    // Taken after every fixture exists, so any new name, a leftover temporary included, makes the
    // listings differ.
    const std::set<std::string> before = Listing(dir);

    RunResult r = RunCli(dir, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir), before);  // nothing new, temporary or not
    // Proves a failed expand never truncates or replaces an existing output.
    EXPECT_TRUE(ReadBytes(dir.File("keep.txt")) == ToBytes("old"));
}

// The generator names each instance after its case, so a failure reports, say,
// Cases/CliFails.ExitsNonZeroAndLeavesNoOutput/ExpandOntoFolder.
INSTANTIATE_TEST_SUITE_P(Cases, CliFails, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace szdd::test
