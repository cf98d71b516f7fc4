// Helpers shared by the manifest tests: a private temporary folder and
// whole-file text reads and writes.
#pragma once

#include <stdlib.h>

#include <cstdint>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <initializer_list>
#include <string>
#include <utility>

namespace wrenfield::manifest::test {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "manifest-test-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads a whole file ("" if it cannot be read).
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Writes a whole file, creating its folder.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

// Returns the names in folder (empty when there is no such folder).
inline std::set<std::string> Listing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Returns text with each line equal to an edit's first text replaced by its
// second ("" leaves the line blank, so that the lines below keep their numbers).
inline std::string EditLines(std::string text,
                             std::initializer_list<std::pair<std::string, std::string>> edits) {
    for (const auto& [from, to] : edits) {
        size_t at = ("\n" + text).find("\n" + from + "\n");
        if (at == std::string::npos) throw std::logic_error("no line '" + from + "' to edit");
        text.replace(at, from.size(), to);
    }
    return text;
}

// Stores a little-endian field of an icon file at byte at.
inline void PutWord(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}
inline void PutDword(std::string& bytes, size_t at, uint32_t value) {
    PutWord(bytes, at, uint16_t(value & 0xFFFF));
    PutWord(bytes, at + 2, uint16_t(value >> 16));
}

// An icon file of one 16 by 16 image in 16 colours: its directory (6 bytes),
// the image's entry (16) and the image (296: bitmap header, palette, pixels, mask).
inline std::string SmallIcon() {
    std::string bytes(6 + 16 + 296, '\0');
    PutWord(bytes, 2, 1);  // an icon
    PutWord(bytes, 4, 1);  // one image
    bytes[6] = 16;
    bytes[7] = 16;
    bytes[8] = 16;
    PutWord(bytes, 10, 1);
    PutWord(bytes, 12, 4);
    PutDword(bytes, 14, 296);
    PutDword(bytes, 18, 22);
    PutDword(bytes, 22, 40);  // BITMAPINFOHEADER: its size, width, twice the height, planes, bits
    PutDword(bytes, 26, 16);
    PutDword(bytes, 30, 32);
    PutWord(bytes, 34, 1);
    PutWord(bytes, 36, 4);
    for (size_t i = 62 + 64; i < 62 + 64 + 128; ++i) bytes[i] = char(0x1F);
    return bytes;
}

}  // namespace wrenfield::manifest::test
