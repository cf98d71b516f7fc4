// What names the vendor in a built setup program, read from the file's own
// bytes: the PE file's resource directory, the version record's tree and
// the icon group with its images. Markbox sets every key that feeds them,
// with texts that need escaping; Tinkerbox sets none.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

// Reads built setup programs from their raw bytes to check what they say about their vendor.
// PeResources walks the PE headers, the section table and the three-level resource directory into
// a map keyed by type, id and language. ReadNode turns a version resource into a tree of keyed
// nodes, which the tests compare with the expected tables from Identities. The icon test compares
// the icon group with the icon file on disk. A parse failure is kept as a problem text, which each
// test asserts is empty before any lookup.
const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Reads two bytes as a little-endian value, each cast to BYTE first so a char above 0x7F does not
// sign-extend: 0x09 0x04 gives 0x0409. The caller must make sure both bytes exist.
WORD Word(const std::string& b, size_t at) { return (WORD)((BYTE)b[at] | (BYTE)b[at + 1] << 8); }
// Two Words, low first: bytes 09 04 B0 04 give 0x04B00409.
DWORD Dword(const std::string& b, size_t at) { return Word(b, at) | (DWORD)Word(b, at + 2) << 16; }

// The numbered resources of a PE file (32- or 64-bit), by type, id and
// language, read from its bytes alone.
class PeResources {
public:
    // The whole parse runs here. On failure it stops with problem_ set, keeping the resources
    // stored up to that point.
    explicit PeResources(const std::string& file) : file_(file) { Read(); }
    const std::string& problem() const { return problem_; }
    // The bytes of a resource in language 1033; found says whether there is one.
    std::string Get(WORD type, WORD id, bool* found = nullptr) const
    {
        // Only language 1033 is looked up, so a resource present only in another language reads as
        // missing.
        auto it = resources_.find(Key(type, id, kEnglishUs));
        if (found)
            *found = it != resources_.end();
        return it == resources_.end() ? "" : it->second;
    }

private:
    // For example, version record 1 in US English is the key "16/1/1033".
    static std::string Key(DWORD type, DWORD id, DWORD lang)
    {
        return std::to_string(type) + "/" + std::to_string(id) + "/" + std::to_string(lang);
    }
    // Compares size against what remains after at, once at is known to be in range, so a huge at
    // or size cannot wrap around and pass.
    bool Fits(size_t at, size_t size) const { return at <= file_.size() && size <= file_.size() - at; }
    // The file offset of a virtual address, or 0 outside every section.
    size_t Offset(DWORD rva) const
    {
        for (const IMAGE_SECTION_HEADER& s : sections_) {
            // Only a section's raw data counts. An address past SizeOfRawData but inside the
            // section's virtual size also gives 0.
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return 0;
    }
    void Read()
    {
        if (!Fits(0, sizeof(IMAGE_DOS_HEADER)) || Word(file_, 0) != IMAGE_DOS_SIGNATURE) {
            problem_ = "not an MZ file";
            return;
        }
        // Offset 0x3C of the MZ header holds the file offset of the PE signature.
        size_t nt = Dword(file_, 0x3C);
        // 24 + 2 covers the 4-byte signature and the 20-byte file header, then the optional
        // header's 2-byte magic at nt + 24.
        if (!Fits(nt, 24 + 2) || Dword(file_, nt) != IMAGE_NT_SIGNATURE) {
            problem_ = "no PE header";
            return;
        }
        WORD sections = Word(file_, nt + 6), optionalSize = Word(file_, nt + 20);
        WORD magic = Word(file_, nt + 24);
        // The data directories follow 96 bytes of the 32-bit optional header, 112 of the 64-bit one.
        size_t directories = nt + 24 + (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? 112 : 96);
        // The section table follows the optional header at the size the file header states, not
        // the size the magic implies.
        size_t table = nt + 24 + optionalSize;
        // The resource directory is the third data directory, and each takes 8 bytes, so 24 bytes
        // must fit.
        if (!Fits(directories, 8 * 3) || !Fits(table, sections * sizeof(IMAGE_SECTION_HEADER))) {
            problem_ = "headers cut short";
            return;
        }
        for (WORD i = 0; i < sections; i++) {
            IMAGE_SECTION_HEADER s;
            memcpy(&s, file_.data() + table + i * sizeof s, sizeof s);
            sections_.push_back(s);
        }
        // The resource directory's address becomes the base for every offset inside it; its size
        // field is not read.
        base_ = Offset(Dword(file_, directories + 8 * IMAGE_DIRECTORY_ENTRY_RESOURCE));
        if (!base_) {
            problem_ = "no resource directory";
            return;
        }
        Walk(0, 0, {});
    }
    // One level of the directory: types, then ids, then languages.
    void Walk(size_t directory, int level, std::vector<DWORD> path)
    {
        size_t at = base_ + directory;
        // A directory below the language level is malformed; refusing it also bounds the
        // recursion.
        if (level > 2 || !Fits(at, 16)) {
            problem_ = "a directory out of place";
            return;
        }
        // Named and numbered entry counts are added together; the entries follow the 16-byte
        // header, 8 bytes each.
        size_t entries = Word(file_, at + 12) + Word(file_, at + 14);
        // The loop also stops once a nested walk has set a problem.
        for (size_t i = 0; i < entries && problem_.empty(); i++) {
            size_t entry = at + 16 + 8 * i;
            if (!Fits(entry, 8)) {
                problem_ = "an entry out of place";
                return;
            }
            DWORD name = Dword(file_, entry), target = Dword(file_, entry + 4);
            std::vector<DWORD> here = path;
            here.push_back(name);  // a named one keeps its high bit: it never matches a number
            // High bit set: the target is a subdirectory, at that offset from base_.
            if (target & 0x80000000) {
                Walk(target & 0x7FFFFFFF, level + 1, here);
                continue;
            }
            size_t data = base_ + target;
            // Otherwise it is a data entry, allowed only at level 2, where the path holds type, id
            // and language.
            if (level != 2 || !Fits(data, 16)) {
                problem_ = "a data entry out of place";
                return;
            }
            // The data entry's first field is a virtual address, so it goes through Offset; the
            // second field is the size.
            size_t bytes = Offset(Dword(file_, data)), size = Dword(file_, data + 4);
            if (!bytes || !Fits(bytes, size)) {
                problem_ = "resource data outside the file";
                return;
            }
            // A later entry with the same key replaces the earlier one.
            resources_[Key(here[0], here[1], here[2])] = file_.substr(bytes, size);
        }
    }

    // A reference, so the string passed in must outlive this object.
    const std::string& file_;
    std::vector<IMAGE_SECTION_HEADER> sections_;
    size_t base_ = 0;
    std::map<std::string, std::string> resources_;
    std::string problem_;
};

// One node of a version record: key, value bytes, children.
struct VersionNode {
    std::wstring key;
    WORD type = 0;  // 1: text
    std::string value;
    std::vector<VersionNode> children;
};

// Rounds up to a multiple of four: 13 gives 16, and 16 stays 16.
size_t AlignFour(size_t at) { return (at + 3) & ~(size_t)3; }

// Reads the node at b[at], which must end by end; false when it does not fit.
bool ReadNode(const std::string& b, size_t at, size_t end, VersionNode& node)
{
    // The header takes six bytes: total length, value length and type, one word each.
    if (at + 6 > end)
        return false;
    size_t length = Word(b, at), valueLength = Word(b, at + 2);
    node.type = Word(b, at + 4);
    if (length < 6 || at + length > end)
        return false;
    // From here on, end is this node's own end, so no child can reach past its parent.
    end = at + length;
    size_t p = at + 6;
    // The key runs up to its zero; p + 2 below skips that zero before the padding to four.
    for (; p + 2 <= end && Word(b, p); p += 2)
        node.key += (wchar_t)Word(b, p);
    p = AlignFour(p + 2);
    // For example, a text value of 5 characters takes 10 bytes.
    size_t valueBytes = node.type == 1 ? valueLength * 2 : valueLength;  // text counts characters
    if (p + valueBytes > end)
        return false;
    node.value = b.substr(p, valueBytes);
    // Each child's first word is its length, which moves p on: a child at 40 of length 22 leads to
    // 64. A zero length fails in ReadNode, so the loop cannot stall.
    for (p = AlignFour(p + valueBytes); p < end; p = AlignFour(p + Word(b, p))) {
        VersionNode child;
        if (!ReadNode(b, p, end, child))
            return false;
        node.children.push_back(child);
    }
    return true;
}

const VersionNode* Child(const VersionNode& node, const wchar_t* key)
{
    for (const VersionNode& c : node.children) {
        if (c.key == key)
            return &c;
    }
    return nullptr;
}

// A text value without its terminating zero.
std::wstring Text(const std::string& value)
{
    std::wstring text;
    for (size_t i = 0; i + 1 < value.size(); i += 2)
        text += (wchar_t)Word(value, i);
    if (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// Keeps printable ASCII and turns every other wchar_t into \x with four hex digits, so a failing
// comparison prints readable text.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += (char)c;
        } else {
            char hex[8];
            wsprintfA(hex, "\\x%04X", (unsigned)c);
            out += hex;
        }
    }
    return out;
}

struct Identity {
    const char* product;
    const char* setup;  // Linux path of its setup program
    DWORD versionMS, versionLS;
    std::map<std::wstring, std::wstring> strings;  // every key of the string table
    const char* icon;  // Linux path of the icon file the setup program carries
};

const std::wstring kCopyright = L"Copyright \u00A92026 Markwell \u2013 \"all\" \\ rights ?" "?/ \U0001F56F";

std::vector<Identity> Identities()
{
    // Keys both products share; several hold a single space rather than nothing.
    const std::map<std::wstring, std::wstring> ours = {
        {L"Comments", L" "},          {L"InternalName", L"Setup"}, {L"LegalTrademarks", L" "},
        {L"OriginalFilename", L"Setup.exe"}, {L"PrivateBuild", L" "},  {L"SpecialBuild", L" "},
    };
    // MAKELONG puts its second argument in the high word: MS is 2.3 and LS is 40.65535, matching
    // the "2.3.40.65535" texts.
    Identity markbox = {"Markbox", WRENFIELD_MARKBOX_SETUP, MAKELONG(3, 2), MAKELONG(65535, 40), ours,
                        WRENFIELD_SOURCE_DIR "/tests/products/markbox/markbox.ico"};
    markbox.strings.insert({
        {L"CompanyName", L"Markwell \"Quote\" \\ Sons"},
        {L"FileDescription", L"Markbox Setup"},
        {L"FileVersion", L"2.3.40.65535"},
        {L"LegalCopyright", kCopyright},
        {L"ProductName", L"Markbox"},
        {L"ProductVersion", L"2.3.40.65535"},
    });
    // No version, publisher or copyright: their keys are left out, the numbers are 0.
    Identity tinkerbox = {"Tinkerbox", WRENFIELD_TINKERBOX_SETUP, 0, 0, ours,
                          WRENFIELD_SOURCE_DIR "/resources/setup.ico"};
    tinkerbox.strings.insert({{L"FileDescription", L"Tinkerbox Setup"}, {L"ProductName", L"Tinkerbox"}});
    return {markbox, tinkerbox};
}

TEST(ProductIdentity, VersionRecordNamesTheVendor)
{
    for (const Identity& row : Identities()) {
        SCOPED_TRACE(row.product);
        std::string file = fixtures::ReadFileText(fixtures::FromLinuxPath(row.setup));
        PeResources resources(file);
        ASSERT_EQ("", resources.problem());
        bool found = false;
        std::string record = resources.Get(16, 1, &found);  // RT_VERSION
        ASSERT_TRUE(found) << "no version record 1 in language 1033";

        VersionNode root;
        ASSERT_TRUE(ReadNode(record, 0, record.size(), root)) << "the version record is malformed";
        EXPECT_EQ(L"VS_VERSION_INFO", root.key);
        // The root's value must be exactly one VS_FIXEDFILEINFO, so the memcpy below reads only
        // its bytes.
        ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), root.value.size());
        VS_FIXEDFILEINFO fixed;
        memcpy(&fixed, root.value.data(), sizeof fixed);
        EXPECT_EQ(0xFEEF04BDu, fixed.dwSignature);
        EXPECT_EQ(row.versionMS, fixed.dwFileVersionMS);
        EXPECT_EQ(row.versionLS, fixed.dwFileVersionLS);
        EXPECT_EQ(row.versionMS, fixed.dwProductVersionMS);
        EXPECT_EQ(row.versionLS, fixed.dwProductVersionLS);
        EXPECT_EQ(0x3Fu, fixed.dwFileFlagsMask);
        // 0x28 is VS_FF_PRIVATEBUILD with VS_FF_SPECIALBUILD, alongside the PrivateBuild and
        // SpecialBuild strings both products carry.
        EXPECT_EQ(0x28u, fixed.dwFileFlags);
        EXPECT_EQ((DWORD)VOS__WINDOWS32, fixed.dwFileOS);
        EXPECT_EQ((DWORD)VFT_APP, fixed.dwFileType);

        const VersionNode* info = Child(root, L"StringFileInfo");
        ASSERT_NE(nullptr, info);
        // Language 0x0409 with code page 0x04B0, which is 1200, UTF-16.
        const VersionNode* table = Child(*info, L"040904B0");
        ASSERT_NE(nullptr, table);
        std::map<std::wstring, std::wstring> strings;
        for (const VersionNode& s : table->children) {
            EXPECT_EQ(1, s.type) << Narrow(s.key) << " is not text";
            strings[s.key] = Text(s.value);
        }
        // The strings are checked both ways: each expected key must be present with its text, and
        // no other key may appear.
        for (const auto& s : row.strings) {
            auto it = strings.find(s.first);
            if (it == strings.end()) {
                ADD_FAILURE() << "no " << Narrow(s.first);
                continue;
            }
            EXPECT_EQ(Narrow(s.second), Narrow(it->second)) << Narrow(s.first);
        }
        for (const auto& s : strings)
            EXPECT_TRUE(row.strings.count(s.first)) << "a key too many: " << Narrow(s.first);

        const VersionNode* var = Child(root, L"VarFileInfo");
        ASSERT_NE(nullptr, var);
        const VersionNode* translation = Child(*var, L"Translation");
        ASSERT_NE(nullptr, translation);
        // The same language and code page as the table name, each a little-endian word.
        EXPECT_EQ(std::string("\x09\x04\xB0\x04", 4), translation->value);
    }
}

// What Explorer shows comes through the platform's reader, which must agree.
TEST(ProductIdentity, ThePlatformReadsTheSameCopyright)
{
    std::string path = fixtures::FromLinuxPath(WRENFIELD_MARKBOX_SETUP);
    DWORD handle = 0, size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
    wchar_t* value = NULL;
    UINT length = 0;
    // The wide query returns UTF-16, the same form the hand parser reads.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\LegalCopyright", (void**)&value, &length));
    EXPECT_EQ(Narrow(kCopyright), Narrow(std::wstring(value)));
}

TEST(ProductIdentity, IconGroup287HoldsTheIconFilesImages)
{
    for (const Identity& row : Identities()) {
        SCOPED_TRACE(row.product);
        std::string file = fixtures::ReadFileText(fixtures::FromLinuxPath(row.setup));
        std::string icon = fixtures::ReadFileText(fixtures::FromLinuxPath(row.icon));
        ASSERT_GE(icon.size(), 6u) << "cannot read " << row.icon;
        PeResources resources(file);
        ASSERT_EQ("", resources.problem());
        bool found = false;
        std::string group = resources.Get(14, 287, &found);  // RT_GROUP_ICON
        ASSERT_TRUE(found) << "no icon group 287 in language 1033";
        // An icon file's 6-byte header keeps the image count at offset 4. The file's entries are
        // 16 bytes each, the group's 14, so 3 images make a 48-byte group.
        size_t count = Word(icon, 4);
        ASSERT_EQ(6 + 14 * count, group.size());
        EXPECT_EQ(icon.substr(0, 6), group.substr(0, 6)) << "reserved, type, count";
        for (size_t i = 0; i < count; i++) {
            // The group's entry is the file's, with the image's resource id for its offset.
            std::string entry = icon.substr(6 + 16 * i, 16);
            // The first 12 bytes match; the file's last four, the image offset, become a 2-byte
            // resource id in the group.
            EXPECT_EQ(entry.substr(0, 12), group.substr(6 + 14 * i, 12)) << "image " << i + 1;
            std::string image = resources.Get(3, Word(group, 6 + 14 * i + 12), &found);  // RT_ICON
            EXPECT_TRUE(found) << "image " << i + 1;
            // Bytes 8 to 11 of the file's entry give the image's size, and 12 to 15 its offset in
            // the file.
            EXPECT_TRUE(image == icon.substr(Dword(entry, 12), Dword(entry, 8))) << "image " << i + 1 << " differs";
        }
    }
}

}  // namespace
