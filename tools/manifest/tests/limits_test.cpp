// Every stated limit of a manifest at its boundary: the limit itself is
// accepted, one more is refused with a message that names the limit's number
// and the line. The texts of the user's machine (names, keys, ids) have their
// boundary rows in refusal_test.cpp; the manifest's own size in
// generate_test.cpp. Large files are sparse: only their size is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "manifest.h"
#include "test_util.h"

namespace wrenfield::manifest::test {
namespace {

namespace fs = std::filesystem;

// The parts of the manifest below that a row changes. Its lines:
//   1 [product] ... 7 launch_file   8 obsolete    10 [[file]]  11 source  12 name
//   14.. rows, then registry rows, then the Add/Remove Programs row, then signing
struct Parts {
    std::string obsolete;
    std::string mainSource = "ledger.exe";
    std::string rows;
    std::string registry;
    std::string signing;
};

std::string ManifestText(const Parts& p) {
    return "[product]\nname = \"Ledgerly\"\nfolder = \"Ledgerly\"\nwindow_title = \"Ledgerly\"\n"
           "window_class = \"Ledgerly\"\nmain_file = 0\nlaunch_file = -1\n" +
           p.obsolete + "\n\n[[file]]\nsource = '" + p.mainSource + "'\nname = \"Ledger.exe\"\n\n" + p.rows +
           p.registry +
           "[[registry]]\nroot = \"HKLM\"\nkey = 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ledgerly'\n" +
           p.signing;
}

constexpr uint64_t kGiB = uint64_t(1) << 30;
constexpr size_t kManyFiles = kMaxPayloadRows;  // files in the folder "many"
constexpr uint64_t kMainSize = 10;              // ledger.exe

// A path of exactly length characters to tail, padded with "./" (and one "/")
// that the reader normalizes away, so that the file it names exists.
std::string Padded(size_t length, const std::string& tail) {
    std::string pad;
    while (pad.size() + 2 + tail.size() <= length) pad += "./";
    if (pad.size() + tail.size() < length) pad += "/";
    return pad + tail;
}

Parts PayloadRows(size_t n) {
    // The main file and the folder's files; one of those excluded for n = the limit.
    Parts p;
    p.rows = "[[folder]]\nsource = \"many\"\n" + std::string(n == kManyFiles ? "exclude = [\"00000\"]\n" : "") + "\n";
    return p;
}

Parts RegistryRows(size_t n) {
    Parts p;
    for (size_t i = 1; i < n; ++i) {
        p.registry += "[[registry]]\nroot = \"HKCU\"\nkey = 'Software\\Ledgerly\\K" + std::to_string(i) + "'\n\n";
    }
    return p;
}

Parts ObsoleteFiles(size_t n) {
    Parts p;
    p.obsolete = "obsolete_files = [";
    for (size_t i = 0; i < n; ++i) p.obsolete += (i ? ", \"Old" : "\"Old") + std::to_string(i) + ".txt\"";
    p.obsolete += "]";
    return p;
}

Parts Patterns(size_t n) {
    Parts p;
    p.rows = "[[folder]]\nsource = \"few\"\ninclude = [\"*\"]\nexclude = [";
    for (size_t i = 1; i < n; ++i) p.rows += i > 1 ? ", \"b*\"" : "\"b*\"";
    p.rows += "]\n\n";
    return p;
}

Parts SourcePath(size_t n) {
    Parts p;
    p.mainSource = Padded(n, "ledger.exe");
    return p;
}

Parts FolderSource(size_t n) {
    Parts p;
    p.rows = "[[folder]]\nsource = '" + Padded(n, "few") + "'\n\n";
    return p;
}

Parts BuiltName(size_t n) {
    Parts p;
    p.rows = "[[file]]\nbuilt = '" + std::string(n, 'b') + "'\nname = \"Built.txt\"\n\n";
    return p;
}

Parts TimestampServer(size_t n) {
    Parts p;
    p.signing = std::string("[signing]\ncertificate = \"cert.pem\"\nkey = \"key.pem\"\ntimestamp_server = '") +
                "https://" + std::string(n - 8, 't') + "'\n";
    return p;
}

// The main file alone, of n bytes.
Parts FileSize(size_t) {
    Parts p;
    p.mainSource = "big.bin";
    return p;
}

// The main file and a second one: n bytes together.
Parts PayloadSize(size_t) {
    Parts p;
    p.rows = "[[file]]\nsource = \"big.bin\"\nname = \"Big.bin\"\n\n";
    return p;
}

struct Case {
    Parts (*make)(size_t n);
    uint64_t n;
    uint64_t bigSize;     // the sparse file big.bin
    const char* refusal;  // a fragment of the message; nullptr: accepted
    long line;
};

const Case kCases[] = {
    // 0: payload rows, one resource id each
    {PayloadRows, kManyFiles, 0, nullptr, 0},
    {PayloadRows, kManyFiles + 1, 0, "the payload has more than 65530 files with \"65529\": each takes a resource id", 14},
    {RegistryRows, 100, 0, nullptr, 0},
    {RegistryRows, 101, 0, "[[registry]] has more than 100 rows", 414},
    {ObsoleteFiles, kMaxObsoleteFiles, 0, nullptr, 0},
    // 5
    {ObsoleteFiles, kMaxObsoleteFiles + 1, 0, "[product] obsolete_files has 65531 entries; at most 65530", 8},
    {Patterns, 1024, 0, nullptr, 0},
    {Patterns, 1025, 0, "exclude entry \"b*\" is the manifest's pattern 1025; at most 1024 fit", 17},
    // texts of the build machine
    {SourcePath, 4095, 0, nullptr, 0},
    {SourcePath, 4096, 0, "[[file]] source is 4096 characters long; at most 4095 fit (a path of the build machine", 11},
    // 10
    {FolderSource, 4095, 0, nullptr, 0},
    {FolderSource, 4096, 0, "[[folder]] source is 4096 characters long; at most 4095 fit", 15},
    {BuiltName, 255, 0, nullptr, 0},
    {BuiltName, 256, 0, "[[file]] built is 256 characters long; at most 255 fit", 15},
    {TimestampServer, 4095, 0, nullptr, 0},
    // 15
    {TimestampServer, 4096, 0, "[signing] timestamp_server is 4096 characters long; at most 4095 fit", 20},
    // sizes: SZDD's 32-bit size, then the whole payload's 1 GiB
    {FileSize, 0, 4 * kGiB - 1, "takes the payload to 4294967295; at most 1073741824 bytes (1 GiB) fit", 10},
    {FileSize, 0, 4 * kGiB, "is 4294967296 bytes; at most 4294967295 (4 GiB - 1) fit: SZDD stores a file's size in 32 bits",
     10},
    {PayloadSize, 0, kGiB - kMainSize, nullptr, 0},
    {PayloadSize, 0, kGiB - kMainSize + 1, "takes the payload to 1073741825; at most 1073741824 bytes (1 GiB) fit", 14},
};

TEST(ManifestLimits, AcceptedAtTheLimitAndRefusedPastIt) {
    TempDir dir;
    const fs::path folder = dir.path() / "ledgerly";
    WriteText(folder / "ledger.exe", std::string(kMainSize, 'L'));
    WriteText(folder / "few" / "a.txt", "a");
    WriteText(folder / "few" / "b.txt", "b");
    WriteText(folder / "cert.pem", "certificate");
    WriteText(folder / "key.pem", "key");
    WriteText(folder / "CMakeLists.txt", "# builds the built files\n");
    for (size_t i = 0; i < kManyFiles; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%05zu", i);
        WriteText(folder / "many" / name, "");
    }
    for (size_t row = 0; row < std::size(kCases); ++row) {
        const Case& c = kCases[row];
        WriteText(folder / "big.bin", "");
        fs::resize_file(folder / "big.bin", c.bigSize);
        WriteText(folder / "product.toml", ManifestText(c.make(size_t(c.n))));
        Manifest m;
        Problem problem;
        const bool loaded = Load(folder / "product.toml", m, problem);
        if (!c.refusal) {
            EXPECT_TRUE(loaded) << "row " << row << ": " << problem.Message();
            continue;
        }
        EXPECT_FALSE(loaded) << "row " << row;
        EXPECT_NE(problem.reason.find(c.refusal), std::string::npos)
            << "row " << row << ": " << problem.reason.substr(0, 300) << "\nexpected: " << c.refusal;
        EXPECT_EQ(problem.line, c.line) << "row " << row << ": " << problem.reason.substr(0, 300);
    }
}

}  // namespace
}  // namespace wrenfield::manifest::test
