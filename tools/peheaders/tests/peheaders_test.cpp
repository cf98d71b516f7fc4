// After the link: the checksum is set where it is wrong and nothing else
// changes, the DOS program stays the linker's, and a file whose headers
// cannot be read, or that is signed already, is refused. The fixtures are
// programs laid out as ld lays them out; the Windows tests read the real ones.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "peheaders.h"
#include "sha256.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Get32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
void Put16(Bytes& b, size_t at, uint32_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }
void Put32(Bytes& b, size_t at, uint32_t v) { Put16(b, at, v); Put16(b, at + 2, v >> 16); }

constexpr size_t kPe = 0x80;            // where ld puts the PE headers, after its DOS program
constexpr size_t kFile = kPe + 4;
constexpr size_t kOptional = kFile + 20;

// ld's DOS program: it prints the message and ends with code 1.
const char kDosMessage[] = "This program cannot be run in DOS mode.\r\r\n$";
const uint8_t kDosCode[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};

// A program as ld lays it out: DOS header and program, PE headers with 16
// data directories, then `sections` sections of one 512-byte sector each,
// every byte of section n being n; its checksum right.
Bytes Program(int sections, bool pe32Plus = false, uint32_t headersSize = 0x400) {
    size_t optionalSize = pe32Plus ? 240 : 224;
    size_t table = kOptional + optionalSize;
    Bytes b(headersSize + 512 * size_t(sections), 0);
    b[0] = 'M';
    b[1] = 'Z';
    // ld's DOS header: 3 pages of which 0x90 bytes in the last, 4 header
    // paragraphs, stack at 0:B8, the DOS program at its first byte.
    Put16(b, 0x02, 0x90);
    Put16(b, 0x04, 3);
    Put16(b, 0x08, 4);
    Put16(b, 0x0C, 0xFFFF);
    Put16(b, 0x10, 0xB8);
    Put16(b, 0x18, 0x40);
    Put32(b, 0x3C, kPe);
    std::copy(kDosCode, kDosCode + sizeof kDosCode, b.begin() + 0x40);
    std::copy(kDosMessage, kDosMessage + sizeof kDosMessage - 1, b.begin() + 0x40 + sizeof kDosCode);
    b[kPe] = 'P';
    b[kPe + 1] = 'E';
    Put16(b, kFile, pe32Plus ? 0x8664 : 0x14C);
    Put16(b, kFile + 2, sections);
    Put16(b, kFile + 16, uint32_t(optionalSize));
    Put16(b, kOptional, pe32Plus ? 0x20B : 0x10B);
    Put32(b, kOptional + 32, 0x1000);  // section alignment
    Put32(b, kOptional + 36, 0x200);   // file alignment
    Put32(b, kOptional + 60, headersSize);
    Put32(b, kOptional + (pe32Plus ? 108 : 92), 16);
    size_t directories = kOptional + (pe32Plus ? 112 : 96);
    Put32(b, directories + 8 * 1, 0x1000);  // imports in the first section
    Put32(b, directories + 8 * 1 + 4, 40);
    for (int s = 0; s < sections; s++) {
        size_t h = table + 40 * size_t(s);
        b[h] = '.';
        b[h + 1] = char('a' + s);
        Put32(b, h + 8, 0x100);                               // virtual size
        Put32(b, h + 12, 0x1000 * uint32_t(s + 1));           // address
        Put32(b, h + 16, 512);                                // raw size
        Put32(b, h + 20, headersSize + 512 * uint32_t(s));    // raw pointer
        for (size_t i = 0; i < 512; i++) b[headersSize + 512 * size_t(s) + i] = uint8_t(s + 1);
    }
    Put32(b, kOptional + 64, peheaders::Checksum(b));
    return b;
}

// The checksum of a file summed by hand, every 16-bit word but the field's.
uint32_t ChecksumByHand(const Bytes& b, size_t field) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        if (i == field || i == field + 2) continue;
        sum += b[i] | b[i + 1] << 8;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + uint32_t(b.size());
}

TEST(PeHeaders, SetsAWrongChecksumAndChangesNothingElse) {
    struct {
        int sections;
        bool pe32Plus;
        uint32_t headersSize;
        bool wrong;  // the checksum that the file starts with
    } cases[] = {
        {4, false, 0x400, true},
        {4, false, 0x400, false},
        {5, false, 0x400, true},   // 5 sections' headers past the first sector
        {3, true, 0x400, true},
        {3, true, 0x400, false},   // 5
        {2, false, 0x200, true},   // headers in one sector
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        Bytes before = Program(c.sections, c.pe32Plus, c.headersSize);
        uint32_t right = Get32(before, kOptional + 64);
        EXPECT_EQ(ChecksumByHand(before, kOptional + 64), right) << "row " << row;
        if (c.wrong) Put32(before, kOptional + 64, right ^ 0x5A5A);
        ASSERT_EQ("", peheaders::Check(before)) << "row " << row;
        Bytes after = before;
        EXPECT_EQ(c.wrong, peheaders::SetChecksum(after)) << "row " << row;
        ASSERT_EQ(before.size(), after.size()) << "row " << row;
        EXPECT_EQ(right, Get32(after, kOptional + 64)) << "row " << row;
        for (size_t i = 0; i < 4; i++) before[kOptional + 64 + i] = after[kOptional + 64 + i] = 0;
        EXPECT_TRUE(after == before) << "row " << row << ": a byte besides the checksum changed";
        EXPECT_TRUE(std::equal(kDosMessage, kDosMessage + sizeof kDosMessage - 1, after.begin() + 0x4E))
            << "row " << row << ": the DOS program changed";
    }
}

TEST(PeHeaders, RefusesHeadersItCannotReadAndSignedFiles) {
    size_t directories = kOptional + 96;
    struct {
        void (*damage)(Bytes&, size_t directories);
        const char* reason;
    } cases[] = {
        {[](Bytes& b, size_t) { b.resize(40); }, "too short"},
        {[](Bytes& b, size_t) { b[0] = 'Z'; }, "no DOS header"},
        {[](Bytes& b, size_t) { Put32(b, 0x3C, uint32_t(b.size())); }, "lies outside the file"},
        {[](Bytes& b, size_t) { Put32(b, 0x3C, 0x20); }, "lies outside the file"},  // inside the DOS header
        {[](Bytes& b, size_t) { b[kPe + 1] = 'F'; }, "no PE signature"},  // 5
        {[](Bytes& b, size_t) { Put16(b, kOptional, 0x107); }, "optional header"},
        {[](Bytes& b, size_t) { Put16(b, kFile + 16, 80); }, "the optional header is too short"},
        {[](Bytes& b, size_t) { Put16(b, kFile + 16, 0x4000); }, "the optional header runs off the file"},
        {[](Bytes& b, size_t) { Put32(b, kOptional + 92, 200); }, "data directories"},
        {[](Bytes& b, size_t d) { Put32(b, d + 8 * 4, 0x600); }, "it is signed"},  // 10
        {[](Bytes& b, size_t d) { Put32(b, d + 8 * 4 + 4, 0x80); }, "it is signed"},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        Bytes file = Program(4);
        Put32(file, kOptional + 64, 0);  // wrong: nothing may set it
        c.damage(file, directories);
        const Bytes before = file;
        std::string reason = peheaders::Check(file);
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << "row " << row << ": \"" << reason << "\"";
        EXPECT_FALSE(peheaders::SetChecksum(file)) << "row " << row;
        EXPECT_TRUE(file == before) << "row " << row << ": changed";
        EXPECT_NE("", peheaders::Seal(file)) << "row " << row;
        EXPECT_TRUE(file == before) << "row " << row << ": changed by the seal";
    }
}

// The command line: in place, or a message naming the file and the reason,
// the file left as it was and nothing else left behind.
TEST(PeHeaders, CommandLineSetsTheChecksumInPlaceOrRefusesWithTheReason) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "peheaders-test-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(tmpl.data()));
    std::filesystem::path dir = tmpl;
    auto write = [](const std::filesystem::path& path, const Bytes& b) {
        std::ofstream(path, std::ios::binary).write((const char*)b.data(), std::streamsize(b.size()));
    };
    auto read = [](const std::filesystem::path& path) {
        std::ifstream f(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    Bytes good = Program(4), signedFile = Program(4);
    Put32(good, kOptional + 64, 0);
    Put32(signedFile, kOptional + 96 + 8 * 4, 0x600);
    write(dir / "good.exe", good);
    write(dir / "signed.exe", signedFile);
    std::filesystem::permissions(dir / "good.exe", std::filesystem::perms::owner_all);
    std::string errors = (dir / "errors.txt").string();

    std::string run = std::string(PEHEADERS_CLI) + " " + (dir / "good.exe").string() + " 2>" + errors;
    EXPECT_EQ(0, std::system(run.c_str()));
    EXPECT_TRUE(read(dir / "good.exe") == Program(4)) << "the checksum was not set, or more changed";
    EXPECT_EQ(std::filesystem::perms::owner_all, std::filesystem::status(dir / "good.exe").permissions())
        << "the program lost its permissions";

    run = std::string(PEHEADERS_CLI) + " " + (dir / "signed.exe").string() + " 2>" + errors;
    int status = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    Bytes message = read(errors);
    std::string text(message.begin(), message.end());
    EXPECT_NE(std::string::npos, text.find((dir / "signed.exe").string() + ": it is signed")) << text;
    EXPECT_TRUE(read(dir / "signed.exe") == signedFile);

    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) entries += entry.is_regular_file();
    EXPECT_EQ(3, entries) << "a temporary file was left behind";
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

std::string Hex(const std::array<uint8_t, 32>& digest) {
    std::string text;
    for (uint8_t b : digest) {
        text += "0123456789abcdef"[b >> 4];
        text += "0123456789abcdef"[b & 15];
    }
    return text;
}

TEST(Sha256, GivesTheStandardsDigests) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        peheaders::Sha256 hash;
        // In two pieces that cross a block's end.
        size_t half = c.input.size() / 2 + 1 < c.input.size() ? c.input.size() / 2 + 1 : c.input.size();
        hash.Add((const uint8_t*)c.input.data(), half);
        hash.Add((const uint8_t*)c.input.data() + half, c.input.size() - half);
        EXPECT_EQ(c.digest, Hex(hash.Finish())) << "row " << row;
    }
}

// The seal is the digest of everything but the checksum, the certificate
// table's entry and itself: changing those leaves it right, anything else not.
TEST(PeHeaders, SealCoversAllButWhatSigningChanges) {
    Bytes file = Program(2);
    ASSERT_EQ("", peheaders::Seal(file));
    ASSERT_EQ(Program(2).size(), file.size());
    EXPECT_EQ(peheaders::Checksum(file), Get32(file, kOptional + 64)) << "the checksum covers the seal";
    size_t security = kOptional + 96 + 8 * 4;
    auto expected = [&](const Bytes& f) {
        Bytes covered(f.begin(), f.begin() + 0x1C);
        covered.insert(covered.end(), f.begin() + 0x3C, f.begin() + kOptional + 64);
        covered.insert(covered.end(), f.begin() + kOptional + 68, f.begin() + security);
        covered.insert(covered.end(), f.begin() + security + 8, f.end());
        peheaders::Sha256 hash;
        hash.Add(covered.data(), covered.size());
        return Hex(hash.Finish());
    };
    auto seal = [&](const Bytes& f) {
        std::array<uint8_t, 32> s;
        std::copy(f.begin() + 0x1C, f.begin() + 0x3C, s.begin());
        return Hex(s);
    };
    EXPECT_EQ(expected(file), seal(file));
    Bytes signedLater = file;
    Put32(signedLater, kOptional + 64, 0x12345678);
    Put32(signedLater, security, 0x2000);
    Put32(signedLater, security + 4, 0x80);
    EXPECT_EQ(expected(signedLater), seal(file)) << "signing's changes are left out";
    Bytes damaged = file;
    damaged[0x400 + 7] ^= 1;
    EXPECT_NE(expected(damaged), seal(file)) << "a section's byte is covered";
    damaged = file;
    damaged[0x3C] ^= 1;
    EXPECT_NE(expected(damaged), seal(file)) << "the PE header's offset is covered";
    Bytes again = file;
    ASSERT_EQ("", peheaders::Seal(again));
    EXPECT_EQ(file, again) << "sealing again changes nothing";

    Bytes odd = Program(2);
    odd.push_back(0);
    Bytes before = odd;
    EXPECT_NE("", peheaders::Seal(odd));
    EXPECT_EQ(before, odd) << "a refused file stays as it was";
}

}  // namespace
