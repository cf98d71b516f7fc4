// szdd: compress files to SZDD, expand them, and show their headers.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch.h"
#include "file_io.h"
#include "szdd.h"

namespace {

// 0 means every file was read, processed and written.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a file could not be read, decoded or written
// 2 marks a command line that could not be parsed, returned before any file is touched.
constexpr int kExitUsage = 2;

// Printed to stderr after every usage error, and to stdout when help is asked for.
constexpr char kUsage[] =
    "usage: szdd compress IN OUT [--last-char C]   (C: one character, '' for none;\n"
    "                                             default: last character of IN's name)\n"
    "       szdd compress-list LIST                (each line: IN <tab> OUT <tab> C; all cores;\n"
    "                                             an output is written only when it changes;\n"
    "                                             LIST.made records what each was made from;\n"
    "                                             LIST.digests: each IN's size and SHA-1)\n"
    "       szdd expand IN OUT\n"
    "       szdd info FILE\n";

// Prints a usage error and returns the usage exit code.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "szdd: %s\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// Prints an error about a file and returns the failure exit code.
int FileError(const std::string& path, const std::string& message) {
    std::fprintf(stderr, "szdd: %s: %s\n", path.c_str(), message.c_str());
    return kExitFailed;
}

// Returns the last character of the file name in path, 0 if there is none.
char LastCharOfName(const std::string& path) {
    // Only '/' separates folders, so "out/a.tx_" gives '_', while a path ending in '/' leaves an
    // empty name and gives 0 (none).
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? '\0' : name.back();
}

// Compresses in to out; lastChar < 0 means take it from in's name.
int CompressFile(const std::string& in, const std::string& out, int lastChar) {
    std::vector<uint8_t> packed;
    std::string error;
    // lastChar is below zero only when no --last-char was given (main starts it at -1); an
    // explicit '' arrives as 0 and is kept as none.
    char c = lastChar < 0 ? LastCharOfName(in) : char(lastChar);
    if (!szdd::batch::PackFile(in, c, packed, error)) return FileError(in, error);
    // The output is written only after the whole input has been read and packed, so a read or pack
    // failure leaves OUT as it was.
    if (!szdd::io::WriteFileAtomic(out, packed.data(), packed.size(), error)) return FileError(out, error);
    return kExitOk;
}

// Expands in to out.
int ExpandFile(const std::string& in, const std::string& out) {
    std::vector<uint8_t> packed, data;
    std::string error;
    if (!szdd::io::ReadFile(in, packed, error)) return FileError(in, error);
    // An undecodable input stops here with Describe's message, before OUT is written.
    if (szdd::Error e = szdd::Expand(packed.data(), packed.size(), data); e != szdd::Error::Ok) {
        return FileError(in, szdd::Describe(e));
    }
    if (!szdd::io::WriteFileAtomic(out, data.data(), data.size(), error)) return FileError(out, error);
    return kExitOk;
}

// Prints the header of path; the data itself is not checked.
int ShowInfo(const std::string& path) {
    std::vector<uint8_t> packed;
    std::string error;
    if (!szdd::io::ReadFile(path, packed, error)) return FileError(path, error);
    szdd::Info info;
    // Only the header is read, so a file with a truncated or damaged body still shows its stated
    // sizes.
    if (szdd::Error e = szdd::ReadInfo(packed.data(), packed.size(), info); e != szdd::Error::Ok) {
        return FileError(path, szdd::Describe(e));
    }
    std::printf("file:            %s\n", path.c_str());
    std::printf("signature:       ok\n");
    std::printf("mode:            %c\n", char(szdd::kModeA));
    // Zero means no last character; printable ASCII (0x20 to 0x7E) is shown both as a character
    // and in hex, anything else in hex only.
    if (info.lastChar == 0) {
        std::printf("last character:  none (0x00)\n");
    } else if (info.lastChar >= 0x20 && info.lastChar < 0x7F) {
        std::printf("last character:  '%c' (0x%02X)\n", info.lastChar, info.lastChar);
    } else {
        std::printf("last character:  0x%02X\n", info.lastChar);
    }
    std::printf("expanded size:   %" PRIu32 " bytes\n", info.expandedSize);
    std::printf("stored size:     %zu bytes\n", packed.size());
    if (info.expandedSize > 0) {
        // Stored over expanded, header included: 1000 stored bytes for 4000 expanded prints 25.0%;
        // the check above keeps an empty file from dividing by zero.
        std::printf("ratio:           %.1f%%\n", 100.0 * double(packed.size()) / info.expandedSize);
    } else {
        std::printf("ratio:           n/a (empty)\n");
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own name is dropped, so args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return UsageError("no command given");
    // Help is recognised only in the command position.
    if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    const std::string command = args[0];
    std::vector<std::string> files;
    // -1 means no --last-char option was seen.
    int lastChar = -1;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "--last-char") {
            if (i + 1 == args.size()) return UsageError("--last-char needs a value");
            value = args[++i];
        } else if (a.rfind("--last-char=", 0) == 0) {
            value = a.substr(std::strlen("--last-char="));
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else {
            files.push_back(a);
            continue;
        }
        // Checked once an option has been parsed, so the option may come before or after the file
        // names but is refused for every other command.
        if (command != "compress") return UsageError("--last-char only applies to compress");
        if (value.size() > 1) return UsageError("--last-char takes one character, not '" + value + "'");
        // The uint8_t cast keeps bytes 0x80 and up positive, so they never collide with the -1
        // that means "take it from the name".
        lastChar = value.empty() ? 0 : uint8_t(value[0]);
    }

    if (command == "compress" || command == "expand") {
        if (files.size() != 2) return UsageError(command + " takes an input and an output file");
        return command == "compress" ? CompressFile(files[0], files[1], lastChar) : ExpandFile(files[0], files[1]);
    }
    if (command == "compress-list") {
        if (files.size() != 1) return UsageError("compress-list takes one list file");
        // CompressList returns 0 or 1, which match kExitOk and kExitFailed.
        return szdd::batch::CompressList(files[0], stdout, stderr);
    }
    if (command == "info") {
        if (files.size() != 1) return UsageError("info takes one file");
        return ShowInfo(files[0]);
    }
    // Reached only after all options parsed, so an option error is reported before an unknown
    // command.
    return UsageError("unknown command '" + command + "'");
}
