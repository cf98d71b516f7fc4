// szdd compress-list: the same bytes as one file at a time, outputs written
// only when they change, and a bad entry that fails naming its line and file
// and leaves no partial output behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "cli_util.h"
#include "sha1.h"
#include "szdd.h"
#include "test_util.h"

namespace szdd::test {
namespace {

namespace fs = std::filesystem;

// Sets path's modification time to seconds after the epoch.
void SetTime(const std::string& path, int64_t seconds) {
    const struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Returns path's modification time.
fs::file_time_type TimeOf(const std::string& path) { return fs::last_write_time(path); }

struct Payload {
    const char* name;
    Bytes data;
    const char* lastChar;  // as written in the list
};

// Files that differ in what the compressor does with them: nothing, less than
// a match, text, incompressible data, and a name with blanks.
const std::vector<Payload>& Payloads() {
    static const std::vector<Payload> payloads = {
        /* 0 */ {"empty.txt", {}, "t"},
        {"tiny.dll", ToBytes("MZ"), "l"},
        {"guide.htm", Periodic("<p>Setup copies the files.</p>\n", 40000), ""},
        {"random.bin", PseudoRandom(300000, 7), "n"},
        {"read me.txt", PseudoRandom(70000, 3, 4, "ab \n"), "Q"},
    };
    return payloads;
}

// Writes the payloads and a list that compresses each into NAME_; returns the list's name.
std::string WriteList(const TempDir& dir) {
    std::string list;
    for (const Payload& p : Payloads()) {
        WriteBytes(dir.File(p.name), p.data);
        list += std::string(p.name) + "\t" + p.name + "_\t" + p.lastChar + "\n";
    }
    WriteBytes(dir.File("payload.list"), ToBytes(list));
    return "payload.list";
}

TEST(Batch, OutputsAreTheBytesOfTheSingleFileMode) {
    TempDir dir;
    RunResult r = RunCli(dir, {"compress-list", WriteList(dir)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (size_t i = 0; i < Payloads().size(); ++i) {
        const Payload& p = Payloads()[i];
        RunResult one = RunCli(dir, {"compress", p.name, "single", std::string("--last-char=") + p.lastChar});
        ASSERT_EQ(one.exitCode, 0) << one.err;
        EXPECT_TRUE(ReadBytes(dir.File(std::string(p.name) + "_")) == ReadBytes(dir.File("single")))
            << "row " << i << ": " << p.name;
    }
    // One line as it starts, one as it ends: not one per file.
    EXPECT_EQ(r.out.find("compressing 5 files ("), 0u) << r.out;
    EXPECT_NE(r.out.find("\ncompressed 5 files: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("5 written"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
}

TEST(Batch, WritesOnlyTheOutputsThatChange) {
    TempDir dir;
    const std::string list = WriteList(dir);
    ASSERT_EQ(RunCli(dir, {"compress-list", list}).exitCode, 0);
    // Everything made older than the list, so that every entry is compressed again.
    for (const Payload& p : Payloads()) {
        SetTime(dir.File(p.name), 1000000000);
        SetTime(dir.File(std::string(p.name) + "_"), 1000000000);
    }
    WriteBytes(dir.File("guide.htm"), ToBytes("<p>A new guide.</p>\n"));
    WriteBytes(dir.File(list), ReadBytes(dir.File(list)));
    const auto old = TimeOf(dir.File("random.bin_"));  // all outputs have this time

    RunResult r = RunCli(dir, {"compress-list", list});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("1 written, 4 unchanged"), std::string::npos) << r.out;
    for (const Payload& p : Payloads()) {
        const std::string out = dir.File(std::string(p.name) + "_");
        if (std::string(p.name) == "guide.htm") {
            EXPECT_GT(TimeOf(out), old) << p.name;
            Bytes expanded;
            Bytes packed = ReadBytes(out);
            ASSERT_EQ(Expand(packed.data(), packed.size(), expanded), Error::Ok);
            EXPECT_TRUE(expanded == ToBytes("<p>A new guide.</p>\n"));
        } else {
            EXPECT_EQ(TimeOf(out), old) << p.name;
        }
    }
}

// What LIST.digests must hold for the payloads as they are now: each one's
// size (least significant byte first) and SHA-1, in the list's order.
Bytes ExpectedDigests(const TempDir& dir) {
    Bytes out;
    for (const Payload& p : Payloads()) {
        const Bytes data = ReadBytes(dir.File(p.name));
        for (int i = 0; i < 4; i++) out.push_back(uint8_t(data.size() >> (8 * i)));
        Sha1 hash;
        hash.Add(data.data(), data.size());
        for (uint8_t b : hash.Finish()) out.push_back(b);
    }
    return out;
}

// The digests that setup compares an installed file with name every source
// as it is, whether it was compressed in this run, taken from the record, or
// judged up to date by its time alone.
TEST(Batch, DigestsNameEverySourceAsItIsInTheListsOrder) {
    TempDir dir;
    const std::string list = WriteList(dir);
    ASSERT_EQ(RunCli(dir, {"compress-list", list}).exitCode, 0);
    EXPECT_TRUE(ReadBytes(dir.File(list + ".digests")) == ExpectedDigests(dir)) << "all compressed";

    WriteBytes(dir.File("guide.htm"), ToBytes("<p>A new guide.</p>\n"));
    RunResult r = RunCli(dir, {"compress-list", list});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("compressing 1 files"), 0u) << r.out;
    EXPECT_TRUE(ReadBytes(dir.File(list + ".digests")) == ExpectedDigests(dir)) << "one compressed, four recorded";

    // No record: the outputs, newer than everything, are up to date by their times.
    ASSERT_EQ(::unlink(dir.File(list + ".made").c_str()), 0);
    ASSERT_EQ(::unlink(dir.File(list + ".digests").c_str()), 0);
    SetTime(dir.File(list), 1000000000);
    for (const Payload& p : Payloads()) SetTime(dir.File(p.name), 1000000000);
    r = RunCli(dir, {"compress-list", list});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("compressing 0 files"), 0u) << r.out;
    EXPECT_TRUE(ReadBytes(dir.File(list + ".digests")) == ExpectedDigests(dir)) << "all judged by their times";
}

TEST(Sha1, GivesTheStandardsDigests) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        Sha1 hash;
        // In two pieces that cross a block's end.
        const size_t half = c.input.size() / 2 + 1 < c.input.size() ? c.input.size() / 2 + 1 : c.input.size();
        hash.Add(reinterpret_cast<const uint8_t*>(c.input.data()), half);
        hash.Add(reinterpret_cast<const uint8_t*>(c.input.data()) + half, c.input.size() - half);
        std::string hex;
        for (uint8_t b : hash.Finish()) {
            hex += "0123456789abcdef"[b >> 4];
            hex += "0123456789abcdef"[b & 15];
        }
        EXPECT_EQ(c.digest, hex) << c.input.substr(0, 8);
    }
}

TEST(Batch, OutputsNewerThanTheirSourcesAreNotCompressedAgain) {
    TempDir dir;
    const std::string list = WriteList(dir);
    ASSERT_EQ(RunCli(dir, {"compress-list", list}).exitCode, 0);
    SetTime(dir.File(list), 1000000000);
    for (const Payload& p : Payloads()) SetTime(dir.File(p.name), 1000000000);
    // Touched, not changed: it is newer than the output, which is compressed again.
    SetTime(dir.File("tiny.dll"), int64_t(::time(nullptr)) + 100);
    RunResult r = RunCli(dir, {"compress-list", list});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("compressing 1 files (0.0 MB), 4 up to date ...\n"), 0u) << r.out;
    EXPECT_NE(r.out.find("0 written, 1 unchanged"), std::string::npos) << r.out;
}

// The record beside the list: a list that gains an entry in its middle
// compresses that entry alone; an entry whose source is now another, older
// file is compressed again (its output's time alone would call it up to
// date); an entry the list drops takes its output with it, unless something
// else wrote that file since.
TEST(Batch, TheRecordKeepsUnchangedEntriesWhenTheListChanges) {
    TempDir dir;
    const std::string list = WriteList(dir);
    ASSERT_EQ(RunCli(dir, {"compress-list", list}).exitCode, 0);
    EXPECT_TRUE(fs::exists(dir.File(list + ".made")));
    WriteBytes(dir.File("new.txt"), ToBytes("A file added in the middle.\n"));
    WriteBytes(dir.File("older.bin"), PseudoRandom(1000, 9));
    SetTime(dir.File("older.bin"), 1000000000);
    std::string text;
    for (const Payload& p : Payloads()) {
        const std::string name = p.name;
        if (name == "random.bin") continue;  // dropped
        if (name == "guide.htm") text += "new.txt\tnew.tx_\tt\n";
        text += (name == "tiny.dll" ? std::string("older.bin") : name) + "\t" + name + "_\t" + p.lastChar + "\n";
    }
    WriteBytes(dir.File(list), ToBytes(text));
    RunResult r = RunCli(dir, {"compress-list", list});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("compressing 2 files (0.0 MB), 3 up to date ...\n"), 0u) << r.out;
    EXPECT_NE(r.out.find("2 written, 0 unchanged, 1 removed\n"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.File("random.bin_")));
    Bytes expanded;
    const Bytes packed = ReadBytes(dir.File("tiny.dll_"));
    ASSERT_EQ(Expand(packed.data(), packed.size(), expanded), Error::Ok);
    EXPECT_TRUE(expanded == ReadBytes(dir.File("older.bin")));

    // Dropped again, but changed by someone else since: it stays.
    WriteBytes(dir.File(list), ToBytes("empty.txt\tempty.txt_\tt\n"));
    WriteBytes(dir.File("new.tx_"), ToBytes("not ours now"));
    r = RunCli(dir, {"compress-list", list});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("0 written, 0 unchanged, 3 removed\n"), std::string::npos) << r.out;
    EXPECT_TRUE(ReadBytes(dir.File("new.tx_")) == ToBytes("not ours now"));
}

struct FailCase {
    const char* name;
    std::string list;          // the list file's text; good.txt is a file, folder a folder
    std::string mentions;      // expected in the error message
    bool goodOutputWritten;    // a valid entry before the bad one is done all the same
};

// Names the case in test listings.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

const FailCase kFailCases[] = {
    /* 0 */ {"MissingSource", "good.txt\tgood.tx_\tt\nmissing.txt\tkeep.tx_\tt\n",
             "payload.list:2: missing.txt: cannot open", true},
    {"SourceIsAFolder", "good.txt\tgood.tx_\tt\nfolder\tfolder.out\tr\n", "payload.list:2: folder: is a folder", true},
    {"OutputInMissingFolder", "good.txt\tgood.tx_\tt\ngood.txt\tnowhere/good.tx_\tt\n",
     "payload.list:2: nowhere/good.tx_: cannot create", true},
    {"OutputOntoFolder", "good.txt\tfolder\tt\n", "payload.list:1: folder: cannot create", false},
    {"TwoFields", "good.txt\tgood.tx_\tt\ngood.txt\tother.tx_\n", "payload.list:2: expected SOURCE, OUTPUT", false},
    /* 5 */ {"FourFields", "good.txt\tgood.tx_\tt\tx\n", "payload.list:1: expected SOURCE, OUTPUT", false},
    {"LastCharTooLong", "good.txt\tgood.tx_\ttx\n", "payload.list:1: the last character", false},
    {"EmptySource", "\tgood.tx_\tt\n", "payload.list:1: an empty file name", false},
    {"OutputTwice", "good.txt\tgood.tx_\tt\ngood.txt\tgood.tx_\tx\n", "payload.list:2: good.tx_: named as an output twice",
     false},
};

class BatchFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(BatchFails, NamesTheEntryAndLeavesNoPartialOutput) {
    const FailCase& c = GetParam();
    TempDir dir;
    WriteBytes(dir.File("good.txt"), ToBytes("Setup copies the files.\n"));
    WriteBytes(dir.File("keep.tx_"), ToBytes("old"));
    fs::create_directory(dir.path() / "folder");
    WriteBytes(dir.File("payload.list"), ToBytes(c.list));
    std::set<std::string> expected = Listing(dir);
    if (c.goodOutputWritten) expected.insert("good.tx_");

    RunResult r = RunCli(dir, {"compress-list", "payload.list"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir), expected);  // nothing else, temporary or not
    EXPECT_TRUE(ReadBytes(dir.File("keep.tx_")) == ToBytes("old"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchFails, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Batch, MissingListFails) {
    TempDir dir;
    RunResult r = RunCli(dir, {"compress-list", "nothing.list"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("nothing.list: cannot open"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace szdd::test
