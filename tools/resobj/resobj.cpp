// The resource section's layout follows the PE format: three levels of
// directories (type, name, language), named entries before id entries, each
// sorted; then the names as counted UTF-16 strings, the data entries and the
// data. The linker reads the section and writes it anew with the program's
// other resources, but keeps its size: so the size is windres's to the byte.
#include "resobj.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>

namespace resobj {
namespace {

constexpr size_t kDirectorySize = 16, kEntrySize = 8, kDataEntrySize = 16;
constexpr size_t kFileHeaderSize = 20, kSectionHeaderSize = 40, kRelocationSize = 10, kSymbolSize = 18;
constexpr uint32_t kSubdirectory = 0x80000000u, kNamed = 0x80000000u;
// Initialized data, 4-byte aligned, read and write.
constexpr uint32_t kSectionFlags = 0xC0300040u;
constexpr uint16_t kRelocationOverflowCount = 0xFFFF;
constexpr uint32_t kRelocationOverflow = 0x01000000u;

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }

// Writes a directory header with its counts at at.
void Directory(std::vector<uint8_t>& out, size_t at, size_t named, size_t ids) {
    Put16(out, at + 12, uint32_t(named));
    Put16(out, at + 14, uint32_t(ids));
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads a decimal number of at most 65535 from text at i.
bool Number(const std::string& text, size_t& i, uint32_t& value) {
    size_t start = i;
    value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 6) {
        value = value * 10 + uint32_t(text[i++] - '0');
    }
    return i > start && value <= 0xFFFF;
}

void SkipBlanks(const std::string& text, size_t& i) {
    while (i < text.size() && Blank(text[i])) ++i;
}

}  // namespace

bool ParseScript(const std::string& text, uint16_t& language, std::vector<ScriptEntry>& entries, std::string& error) {
    bool haveLanguage = false;
    size_t start = 0, number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        size_t i = 0;
        SkipBlanks(line, i);
        if (i == line.size() || line.compare(i, 2, "//") == 0) continue;
        if (line.compare(i, 8, "LANGUAGE") == 0) {
            uint32_t primary = 0, sub = 0;
            i += 8;
            SkipBlanks(line, i);
            bool ok = Number(line, i, primary);
            SkipBlanks(line, i);
            ok = ok && i < line.size() && line[i++] == ',';
            SkipBlanks(line, i);
            ok = ok && Number(line, i, sub);
            SkipBlanks(line, i);
            if (!ok || i != line.size() || primary > 0x3FF || sub > 0x3F) {
                error = where + "expected LANGUAGE PRIMARY, SUB";
                return false;
            }
            if (haveLanguage || !entries.empty()) {
                error = where + "one LANGUAGE line, before the resources";
                return false;
            }
            language = uint16_t(primary | (sub << 10));
            haveLanguage = true;
            continue;
        }
        ScriptEntry e;
        e.line = number;
        uint32_t id = 0;
        bool ok = Number(line, i, id) && id > 0 && i < line.size() && Blank(line[i]);
        SkipBlanks(line, i);
        while (ok && i < line.size() && (std::isupper(static_cast<unsigned char>(line[i])) || line[i] == '_')) {
            e.type += line[i++];
        }
        ok = ok && !e.type.empty() && i < line.size() && Blank(line[i]);
        SkipBlanks(line, i);
        ok = ok && i < line.size() && line[i++] == '"';
        const size_t quote = ok ? line.find('"', i) : std::string::npos;
        ok = ok && quote != std::string::npos && quote > i;
        if (ok) {
            e.file = line.substr(i, quote - i);
            i = quote + 1;
            SkipBlanks(line, i);
            ok = i == line.size() && e.file.find('\\') == std::string::npos;
        }
        if (!ok) {
            error = where + "expected ID TYPE \"FILE\" (an id of 1 to 65535, an upper-case type, a file without '\\')";
            return false;
        }
        if (!haveLanguage) {
            error = where + "a resource before the LANGUAGE line";
            return false;
        }
        e.id = uint16_t(id);
        entries.push_back(e);
    }
    return true;
}

std::vector<uint8_t> WriteObject(std::vector<Resource> resources, uint16_t language, Machine machine) {
    // Types by name (all are named here), then ids: the order of the directories.
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    });
    std::map<std::string, size_t> perType;
    for (const Resource& r : resources) ++perType[r.type];

    // Sizes first: directories, names (in 8-byte steps), data entries, data.
    size_t dirSize = kDirectorySize + kEntrySize * perType.size(), names = 0, dataSize = 0;
    for (const auto& [type, count] : perType) {
        dirSize += kDirectorySize + kEntrySize * count + count * (kDirectorySize + kEntrySize);
        names += 2 + 2 * type.size();
    }
    for (const Resource& r : resources) dataSize += Align8(r.data.size());
    const size_t namesAt = dirSize, entriesAt = namesAt + Align8(names);
    const size_t dataAt = entriesAt + kDataEntrySize * resources.size();
    const size_t sectionSize = dataAt + dataSize;

    const size_t rawAt = kFileHeaderSize + kSectionHeaderSize;
    const size_t relocationCount = resources.size() + (resources.size() >= kRelocationOverflowCount ? 1 : 0);
    const size_t relocationsAt = rawAt + sectionSize;
    const size_t symbolsAt = relocationsAt + kRelocationSize * relocationCount;
    std::vector<uint8_t> out(symbolsAt + kSymbolSize + 4, 0);

    // The section: the root directory, then each type's directory followed by
    // its resources' language directories.
    std::vector<uint8_t> section(sectionSize, 0);
    Directory(section, 0, perType.size(), 0);
    size_t dirAt = kDirectorySize + kEntrySize * perType.size(), nameAt = namesAt, index = 0, dataOffset = dataAt;
    size_t typeEntry = kDirectorySize;
    std::vector<uint32_t> relocations;
    for (const auto& [type, count] : perType) {
        Put32(section, typeEntry, kNamed | uint32_t(nameAt));
        Put32(section, typeEntry + 4, kSubdirectory | uint32_t(dirAt));
        typeEntry += kEntrySize;
        Put16(section, nameAt, uint32_t(type.size()));
        for (size_t c = 0; c < type.size(); ++c) Put16(section, nameAt + 2 + 2 * c, uint8_t(type[c]));
        nameAt += 2 + 2 * type.size();

        const size_t typeDir = dirAt;
        Directory(section, typeDir, 0, count);
        dirAt += kDirectorySize + kEntrySize * count;
        for (size_t k = 0; k < count; ++k, ++index) {
            const Resource& r = resources[index];
            Put32(section, typeDir + kDirectorySize + kEntrySize * k, r.id);
            Put32(section, typeDir + kDirectorySize + kEntrySize * k + 4, kSubdirectory | uint32_t(dirAt));
            Directory(section, dirAt, 0, 1);
            const size_t dataEntry = entriesAt + kDataEntrySize * index;
            Put32(section, dirAt + kDirectorySize, language);
            Put32(section, dirAt + kDirectorySize + 4, uint32_t(dataEntry));
            dirAt += kDirectorySize + kEntrySize;

            // The address is the data's offset in the section until the linker relocates it.
            Put32(section, dataEntry, uint32_t(dataOffset));
            Put32(section, dataEntry + 4, uint32_t(r.data.size()));
            relocations.push_back(uint32_t(dataEntry));
            std::copy(r.data.begin(), r.data.end(), section.begin() + std::ptrdiff_t(dataOffset));
            dataOffset += Align8(r.data.size());
        }
    }
    std::copy(section.begin(), section.end(), out.begin() + std::ptrdiff_t(rawAt));

    // File header: machine, one section, the symbol table; no optional header;
    // line numbers stripped, 32-bit words (as windres marks it).
    Put16(out, 0, machine == Machine::I386 ? 0x14C : 0x8664);
    Put16(out, 2, 1);
    Put32(out, 8, uint32_t(symbolsAt));
    Put32(out, 12, 1);
    Put16(out, 18, machine == Machine::I386 ? 0x104 : 0x4);

    const size_t sh = kFileHeaderSize;
    const char name[] = ".rsrc";
    std::copy(name, name + 5, out.begin() + std::ptrdiff_t(sh));
    Put32(out, sh + 16, uint32_t(sectionSize));
    Put32(out, sh + 20, uint32_t(rawAt));
    Put32(out, sh + 24, uint32_t(relocationsAt));
    uint32_t flags = kSectionFlags;
    size_t at = relocationsAt;
    if (relocationCount > relocations.size()) {
        // More than 65534: the first relocation's address holds the count.
        Put16(out, sh + 32, kRelocationOverflowCount);
        flags |= kRelocationOverflow;
        Put32(out, at, uint32_t(relocationCount));
        at += kRelocationSize;
    } else {
        Put16(out, sh + 32, uint32_t(relocations.size()));
    }
    Put32(out, sh + 36, flags);

    // Each data entry's address: the section's address relative to the image base.
    const uint16_t rva32 = machine == Machine::I386 ? 7 : 3;
    for (uint32_t offset : relocations) {
        Put32(out, at, offset);
        Put32(out, at + 4, 0);  // the section's symbol
        Put16(out, at + 8, rva32);
        at += kRelocationSize;
    }

    // The section's symbol (static, no auxiliary record), then an empty string table.
    std::copy(name, name + 5, out.begin() + std::ptrdiff_t(symbolsAt));
    Put16(out, symbolsAt + 12, 1);
    out[symbolsAt + 16] = 3;
    Put32(out, symbolsAt + kSymbolSize, 4);
    return out;
}

}  // namespace resobj
