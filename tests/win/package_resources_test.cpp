// Package resources and their expansion through the platform's LZ32, and
// our compressor proved by that independent decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "resources.h"
#include "szdd.h"

using fixtures::ReadFileText;
using fixtures::ScratchFolder;
using fixtures::WriteFileText;

namespace {

// Setup loads LZ32 before anything is expanded; so does this program, for
// every test in it.
class LoadsTheExpansionLibrary : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(LoadExpansionLibrary()); }
};
const ::testing::Environment* const ExpansionLibrary =
    ::testing::AddGlobalTestEnvironment(new LoadsTheExpansionLibrary);

// Ids of this test program's own package resources (tests/win/package_test.rc).
enum { FixtureFilesId = 1001, FixtureUninstId = 1002 };

std::string StoredBytes(const char* type, WORD id)
{
    DWORD count = 0;
    const BYTE* bytes = FindPackageResource(type, id, &count);
    return bytes ? std::string((const char*)bytes, count) : "";
}

// The source file at path, opened as setup opens a staged file: for itself alone.
HANDLE OpenSource(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

// Expands the file at source into target as setup expands a staged file,
// and lets it go again.
bool Expand(const std::string& target, const std::string& source)
{
    HANDLE file = OpenSource(source);
    bool expanded = ExpandFile(target.c_str(), file) != FALSE;
    EndExpansion();
    CloseHandle(file);
    return expanded;
}

// The names of the "osf" files in folder.
std::vector<std::string> OsfFiles(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\osf*.tmp").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.push_back(folder + "\\" + entry.cFileName);
        while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    return names;
}

TEST(FindPackageResource, FindsTheUpperCaseTypesByTheirRequestedNames)
{
    std::string compressed = ReadFileText(fixtures::FromLinuxPath(WRENFIELD_FIXTURE_SZDD));
    ASSERT_FALSE(compressed.empty());
    EXPECT_EQ(compressed, StoredBytes("Files", FixtureFilesId));
    EXPECT_EQ(compressed, StoredBytes("Uninst", FixtureUninstId));
    EXPECT_EQ("", StoredBytes("Files", 4242)) << "a missing resource gives nothing";
}

TEST(StageResource, WritesTheBytesToAnOsfFileThatNoOneElseCanOpenAndThatGoesWithItsHandle)
{
    ScratchFolder scratch("stage");
    DWORD count = 0;
    const BYTE* bytes = FindPackageResource("Files", FixtureFilesId, &count);
    ASSERT_NE(nullptr, bytes);

    HANDLE first = StageResource(bytes, count, scratch.path().c_str());
    HANDLE second = StageResource(bytes, count, scratch.path().c_str());
    ASSERT_NE(INVALID_HANDLE_VALUE, first);
    ASSERT_NE(INVALID_HANDLE_VALUE, second);
    std::vector<std::string> staged = OsfFiles(scratch.path());
    ASSERT_EQ(2u, staged.size()) << "two stagings share a name";

    // Another program tries to swap the staged bytes before the expansion.
    for (const std::string& path : staged) {
        EXPECT_EQ("", fixtures::WhatAnotherProgramCanDo(path)) << path;
    }
    // The handle reads the bytes from the start.
    std::string content(count, '\0');
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(first, &content[0], count, &got, NULL));
    EXPECT_EQ(count, got);
    EXPECT_EQ(std::string((const char*)bytes, count), content);

    CloseHandle(first);
    CloseHandle(second);
    EXPECT_TRUE(OsfFiles(scratch.path()).empty()) << "a staged file outlived its handle";

    EXPECT_EQ(INVALID_HANDLE_VALUE, StageResource(NULL, 0, scratch.path().c_str()));
    EXPECT_EQ(INVALID_HANDLE_VALUE, StageResource(bytes, count, (scratch / "missing").c_str()));
    EXPECT_TRUE(OsfFiles(scratch.path()).empty());
}

TEST(ExpandFile, GivesBackTheSourceUnderTheTargetsNameWhateverTheHeaderSays)
{
    ScratchFolder scratch("expand");
    std::string original = ReadFileText(fixtures::FromLinuxPath(WRENFIELD_FIXTURE_ORIGINAL));
    ASSERT_FALSE(original.empty());
    DWORD count = 0;
    const BYTE* bytes = FindPackageResource("Files", FixtureFilesId, &count);
    HANDLE staged = StageResource(bytes, count, scratch.path().c_str());
    ASSERT_NE(INVALID_HANDLE_VALUE, staged);

    // The header's last character is 'o'; the installed name is ours alone.
    std::string target = scratch / "Installed.bin";
    EXPECT_TRUE(ExpandFile(target.c_str(), staged));
    EndExpansion();
    CloseHandle(staged);
    EXPECT_EQ(original, ReadFileText(target));
    EXPECT_FALSE(fixtures::Exists(scratch / "Installed.bi_"));
    EXPECT_TRUE(OsfFiles(scratch.path()).empty()) << "LZ32 still holds the staged file";
}

TEST(ExpandFile, NeverWritesThroughWhatStandsAtItsTarget)
{
    // A file planted at the target's name, or a hard link there to a file
    // elsewhere: the expansion fails and neither loses a byte.
    ScratchFolder scratch("expand-planted");
    std::string precious = scratch / "precious.txt";
    const struct {
        const char* what;
        bool link;
    } cases[] = {{"a file", false}, {"a hard link to a file elsewhere", true}};
    int row = 0;
    for (const auto& c : cases) {
        row++;
        WriteFileText(precious, "precious");
        std::string target = scratch / ("planted" + std::to_string(row) + ".bin");
        if (c.link)
            ASSERT_TRUE(CreateHardLinkA(target.c_str(), precious.c_str(), NULL)) << c.what;
        else
            WriteFileText(target, "precious");
        DWORD count = 0;
        const BYTE* bytes = FindPackageResource("Files", FixtureFilesId, &count);
        HANDLE staged = StageResource(bytes, count, scratch.path().c_str());
        ASSERT_NE(INVALID_HANDLE_VALUE, staged) << c.what;
        EXPECT_FALSE(ExpandFile(target.c_str(), staged)) << c.what;
        EndExpansion();
        CloseHandle(staged);
        EXPECT_EQ("precious", ReadFileText(target)) << c.what;
        EXPECT_EQ("precious", ReadFileText(precious)) << c.what;
        EXPECT_TRUE(OsfFiles(scratch.path()).empty()) << c.what << ": LZ32 still holds the staged file";
    }
}

TEST(ExpandFile, TakesPathsLongerThanLz32CanOpen)
{
    // LZOpenFile refuses paths of 128 characters or more; a temporary folder
    // of 117 would have made every staged file fail.
    ScratchFolder scratch("expand-long");
    std::string folder = scratch.path() + "\\" + std::string(140, 'L');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
    DWORD count = 0;
    const BYTE* bytes = FindPackageResource("Files", FixtureFilesId, &count);
    HANDLE staged = StageResource(bytes, count, folder.c_str());
    ASSERT_NE(INVALID_HANDLE_VALUE, staged);
    std::string target = folder + "\\Installed.bin";
    EXPECT_TRUE(ExpandFile(target.c_str(), staged));
    EndExpansion();
    CloseHandle(staged);
    EXPECT_EQ(ReadFileText(fixtures::FromLinuxPath(WRENFIELD_FIXTURE_ORIGINAL)), ReadFileText(target));
}

TEST(ExpandFile, ReportsEveryIncompleteExpansion)
{
    ScratchFolder scratch("expand-bad");
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(i * 7 + i / 13);
    std::vector<uint8_t> good = szdd::Compress(data.data(), data.size(), 'n');
    std::string whole(good.begin(), good.end());

    std::string promisesMore = whole;
    promisesMore[10] = (char)((5001) & 0xFF);
    promisesMore[11] = (char)((5001) >> 8);

    struct {
        const char* what;
        std::string source;
    } cases[] = {
        {"truncated data", whole.substr(0, whole.size() / 2)},
        {"a header promising more", promisesMore},
        {"no SZDD signature (LZ32 would copy it raw)", std::string(data.begin(), data.end())},
        {"a header only", whole.substr(0, 14)},
        {"less than a header", whole.substr(0, 9)},  // 5
    };
    for (const auto& c : cases) {
        std::string source = scratch / "source.bin";
        std::string target = scratch / "target.bin";
        WriteFileText(source, c.source);
        EXPECT_FALSE(Expand(target, source)) << c.what;
        EXPECT_TRUE(DeleteFileA(source.c_str())) << c.what << ": LZ32 still holds the source";
        DeleteFileA(target.c_str());
    }

    std::string target = scratch / "target.bin";
    EXPECT_FALSE(ExpandFile(target.c_str(), INVALID_HANDLE_VALUE)) << "no source";
    EndExpansion();
}

// Our compressor's output, expanded by the platform's own decoder.
std::vector<uint8_t> Periodic(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; i++)
        data[i] = (uint8_t)"Fernwickhold setup: "[i % 20];
    return data;
}

std::vector<uint8_t> Random(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t x = 2463534242u;
    for (uint8_t& b : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = (uint8_t)x;
    }
    return data;
}

TEST(ExpandFile, ThePlatformExpandsWhatOurCompressorMakesByteForByte)
{
    ScratchFolder scratch("lz32");
    std::vector<uint8_t> all256(256);
    for (int i = 0; i < 256; i++)
        all256[i] = (uint8_t)i;
    std::vector<uint8_t> spacesFirst(40, ' ');
    spacesFirst.push_back('x');
    std::string self = ReadFileText(fixtures::FromLinuxPath(WRENFIELD_SETUP));
    ASSERT_FALSE(self.empty());

    struct {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {'A'}},
        {"spaces at the very start", spacesFirst},
        {"all 256 byte values", all256},
        {"periodic, 4095 bytes", Periodic(4095)},  // 5
        {"periodic, 4096 bytes", Periodic(4096)},
        {"periodic, 4097 bytes", Periodic(4097)},
        {"random", Random(70000)},
        {"a real PE file", std::vector<uint8_t>(self.begin(), self.end())},
        {"random, one byte short of a block", Random(65535)},  // 10
        {"random, one block", Random(65536)},
        {"random, one byte over a block", Random(65537)},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> packed = szdd::Compress(c.data.data(), c.data.size(), 'x');
        std::string source = scratch / "packed.sz_";
        std::string target = scratch / "unpacked.bin";
        WriteFileText(source, std::string(packed.begin(), packed.end()));
        EXPECT_TRUE(Expand(target, source)) << c.what;
        EXPECT_TRUE(ReadFileText(target) == std::string(c.data.begin(), c.data.end())) << c.what;
        DeleteFileA(target.c_str());
    }
}

std::string Packed(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> packed = szdd::Compress(data.data(), data.size(), 'x');
    return std::string(packed.begin(), packed.end());
}

// A staged file in folder holding packed.
HANDLE Stage(const std::string& packed, const std::string& folder)
{
    return StageResource((const BYTE*)packed.data(), (DWORD)packed.size(), folder.c_str());
}

TEST(ExpandFile, ExpandsEachFileWrittenIntoTheSameSourceInTurn)
{
    // Setup writes every file of an install into one staged file, and LZ32's
    // reading of it is kept from file to file: each must come out as itself,
    // never as the one before or a rest of it.
    ScratchFolder scratch("expand-turns");
    std::vector<uint8_t> random = Random(70000);
    std::vector<uint8_t> reversed(random.rbegin(), random.rend());
    std::vector<uint8_t> none;
    const struct {
        const char* what;
        std::string resource;
        std::vector<uint8_t> data;  // what it expands to; none where it fails
        bool expands;
    } turns[] = {
        {"random, 70,000 bytes", Packed(random), random, true},
        {"other bytes of the same size", Packed(reversed), reversed, true},
        {"a shorter file", Packed(Periodic(4097)), Periodic(4097), true},
        {"an empty file", Packed(none), none, true},
        {"one byte after an empty file", Packed({'A'}), {'A'}, true},  // 5
        {"a file cut short", Packed(random).substr(0, 30000), none, false},
        {"after a file cut short", Packed(Periodic(5000)), Periodic(5000), true},
        {"no SZDD file", std::string(random.begin(), random.end()), none, false},
        {"after no SZDD file", Packed(Random(200000)), Random(200000), true},
        {"the first file again", Packed(random), random, true},  // 10
    };
    HANDLE staged = Stage("", scratch.path());
    ASSERT_NE(INVALID_HANDLE_VALUE, staged);
    int row = 0;
    for (const auto& t : turns) {
        row++;
        std::string target = scratch / ("turn" + std::to_string(row) + ".bin");
        ASSERT_TRUE(RestageResource(staged, (const BYTE*)t.resource.data(), (DWORD)t.resource.size()));
        EXPECT_EQ(t.expands, ExpandFile(target.c_str(), staged) != FALSE)
            << "row " << row << ": " << t.what;
        if (t.expands)
            EXPECT_TRUE(ReadFileText(target) == std::string(t.data.begin(), t.data.end()))
                << "row " << row << ": " << t.what;
    }
    EndExpansion();
    CloseHandle(staged);
    EXPECT_TRUE(OsfFiles(scratch.path()).empty()) << "LZ32 still holds the staged file";
}

TEST(ExpandFile, NeverExpandsAClosedSourceForANewOneUnderTheSameHandle)
{
    // A caller that closes its source without EndExpansion, and opens
    // another: the system gives the new one the same handle value, and what
    // LZ32 kept of the old one must not be taken for it.
    ScratchFolder scratch("expand-reused-handle");
    std::vector<uint8_t> first = Random(30000);
    std::vector<uint8_t> second(first.rbegin(), first.rend());
    HANDLE old = Stage(Packed(first), scratch.path());
    ASSERT_NE(INVALID_HANDLE_VALUE, old);
    EXPECT_TRUE(ExpandFile((scratch / "first.bin").c_str(), old));
    CloseHandle(old);
    HANDLE reopened = Stage(Packed(second), scratch.path());
    ASSERT_NE(INVALID_HANDLE_VALUE, reopened);
    EXPECT_EQ(old, reopened)
        << "the system gave another handle value: the case this test makes is not made";
    EXPECT_TRUE(ExpandFile((scratch / "second.bin").c_str(), reopened));
    EXPECT_TRUE(ReadFileText(scratch / "second.bin") == std::string(second.begin(), second.end()));
    // The next file of the new source expands too.
    std::string packed = Packed(first);
    ASSERT_TRUE(RestageResource(reopened, (const BYTE*)packed.data(), (DWORD)packed.size()));
    EXPECT_TRUE(ExpandFile((scratch / "third.bin").c_str(), reopened));
    EXPECT_TRUE(ReadFileText(scratch / "third.bin") == std::string(first.begin(), first.end()));
    EndExpansion();
    CloseHandle(reopened);
    EXPECT_TRUE(OsfFiles(scratch.path()).empty()) << "LZ32 still holds a staged file";
}

int BlocksSeen;
void SeeBlock()
{
    BlocksSeen++;
}

TEST(ExpandFile, LetsTheCallerActBetweenBlocksOfALargeFile)
{
    ScratchFolder scratch("blocks");
    std::vector<uint8_t> data = Random(1000000);
    std::vector<uint8_t> packed = szdd::Compress(data.data(), data.size(), 'x');
    std::string source = scratch / "packed.sz_";
    std::string target = scratch / "unpacked.bin";
    WriteFileText(source, std::string(packed.begin(), packed.end()));

    BlocksSeen = 0;
    BetweenBlocks = SeeBlock;
    EXPECT_TRUE(Expand(target, source));
    BetweenBlocks = NULL;
    // Setup answers its dialog there: a million bytes in a few pieces would
    // leave it silent for as long as each takes.
    EXPECT_GE(BlocksSeen, 10) << "a million bytes expanded in so few blocks";
    EXPECT_TRUE(ReadFileText(target) == std::string(data.begin(), data.end()));
}

}  // namespace
