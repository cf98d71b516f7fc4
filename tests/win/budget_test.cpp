// The size budgets of the programs as shipped (the 32-bit build): the
// uninstaller at most 24 KiB, the setup program at most 32 KiB without its
// payload and packed uninstaller. The setup program without them is the file
// Setup-without-payload.exe, which the same build links from the same objects
// without the payload's resource script; so it counts every byte of the
// program and its own resources, and none of the packed files, the packed
// uninstaller or their resource entries. Checked here to differ from
// Setup.exe in nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

#include <imagehlp.h>

namespace {

const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

std::string ShippedSetupWithoutPayload()
{
    EXPECT_NE('\0', WRENFIELD_SHIPPED_SETUP_WITHOUT_PAYLOAD[0]) << "SHIPPED_SETUP_WITHOUT_PAYLOAD was not configured";
    return fixtures::FromLinuxPath(WRENFIELD_SHIPPED_SETUP_WITHOUT_PAYLOAD);
}

TEST(Budget, ShippedProgramsFitTheirBudgets)
{
    struct {
        const char* what;
        std::string path;
        size_t budget;
    } programs[] = {
        {"Setup.exe without payload", ShippedSetupWithoutPayload(), 32 * 1024},
        {"Uninst.exe", fixtures::FromLinuxPath(WRENFIELD_SHIPPED_UNINST), 24 * 1024},
    };
    int row = 0;
    for (const auto& program : programs) {
        row++;
        size_t size = fixtures::ReadFileText(program.path).size();
        ASSERT_GT(size, 0u) << "row " << row << ": cannot read " << program.path;
        EXPECT_LE(size, program.budget) << "row " << row << ": " << program.what << " is " << size
                                        << " bytes, " << size - program.budget << " over its budget";
    }
}

// The 32-bit programs' headers, after the linker's standard DOS program,
// take the file sectors they need and no more, and the checksum in them is
// the file's (tools/peheaders, and the seal, which sets it again).
TEST(Budget, HeadersTakeTheSectorsTheyNeedAndKeepTheChecksumRight)
{
    std::string programs[] = {
        fixtures::ShippedSetupProgram(),
        ShippedSetupWithoutPayload(),
        fixtures::FromLinuxPath(WRENFIELD_SHIPPED_UNINST),
    };
    int row = 0;
    for (const std::string& path : programs) {
        row++;
        std::string file = fixtures::ReadFileText(path);
        ASSERT_GT(file.size(), sizeof(IMAGE_DOS_HEADER)) << "row " << row << ": cannot read " << path;
        const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)file.data();
        ASSERT_LE((size_t)dos->e_lfanew + sizeof(IMAGE_NT_HEADERS32), file.size()) << "row " << row;
        const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)(file.data() + dos->e_lfanew);
        DWORD end = (DWORD)dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                    nt->FileHeader.SizeOfOptionalHeader + nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER);
        DWORD sector = nt->OptionalHeader.FileAlignment;
        EXPECT_EQ(512u, sector) << "row " << row;
        EXPECT_EQ((end + sector - 1) / sector * sector, nt->OptionalHeader.SizeOfHeaders)
            << "row " << row << ": the headers end at " << end;
        DWORD stated = 0, computed = 0;
        ASSERT_EQ((DWORD)CHECKSUM_SUCCESS, MapFileAndCheckSumA(path.c_str(), &stated, &computed)) << "row " << row;
        EXPECT_EQ(computed, stated) << "row " << row;
    }
}

// The sections of a PE file: names, sizes and bytes.
struct Section {
    std::string name;
    DWORD virtualSize;
    std::string bytes;
};

std::vector<Section> Sections(const std::string& file)
{
    std::vector<Section> sections;
    if (file.size() < sizeof(IMAGE_DOS_HEADER))
        return sections;
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)file.data();
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || (size_t)dos->e_lfanew + sizeof(IMAGE_NT_HEADERS32) > file.size())
        return sections;
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)(file.data() + dos->e_lfanew);
    size_t table = dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; i++) {
        size_t at = table + i * sizeof(IMAGE_SECTION_HEADER);
        if (at + sizeof(IMAGE_SECTION_HEADER) > file.size())
            break;
        const IMAGE_SECTION_HEADER* header = (const IMAGE_SECTION_HEADER*)(file.data() + at);
        Section section;
        section.name.assign((const char*)header->Name, strnlen((const char*)header->Name, 8));
        section.virtualSize = header->Misc.VirtualSize;
        if ((size_t)header->PointerToRawData + header->SizeOfRawData <= file.size())
            section.bytes = file.substr(header->PointerToRawData, header->SizeOfRawData);
        sections.push_back(section);
    }
    return sections;
}

// The bytes of a resource stored in language 1033, or "" when there is none.
std::string Resource(HMODULE module, LPCSTR type, LPCSTR name)
{
    HRSRC found = FindResourceExA(module, type, name, kEnglishUs);
    if (!found)
        return "";
    return std::string((const char*)LockResource(LoadResource(module, found)), SizeofResource(module, found));
}

BOOL CALLBACK CountName(HMODULE, LPCSTR, LPSTR, LONG_PTR count)
{
    ++*(int*)count;
    return TRUE;
}

int ResourceCount(HMODULE module, LPCSTR type)
{
    int count = 0;
    EnumResourceNamesA(module, type, CountName, (LONG_PTR)&count);
    return count;
}

TEST(Budget, SetupWithoutPayloadIsTheShippedSetupWithoutItsPayload)
{
    std::string withPath = fixtures::ShippedSetupProgram();
    std::string withoutPath = ShippedSetupWithoutPayload();
    std::vector<Section> with = Sections(fixtures::ReadFileText(withPath));
    std::vector<Section> without = Sections(fixtures::ReadFileText(withoutPath));
    ASSERT_FALSE(with.empty()) << "no sections read from " << withPath;
    ASSERT_EQ(with.size(), without.size()) << "the two files have different sections";
    for (size_t i = 0; i < with.size(); i++) {
        EXPECT_EQ(with[i].name, without[i].name) << "section " << i + 1;
        if (with[i].name == ".rsrc") {
            EXPECT_GT(with[i].virtualSize, without[i].virtualSize) << "the payload adds to the resources";
            continue;
        }
        // Code, constants, imports, relocations: the same bytes.
        EXPECT_EQ(with[i].virtualSize, without[i].virtualSize) << "section " << with[i].name;
        EXPECT_TRUE(with[i].bytes == without[i].bytes) << "section " << with[i].name << " differs";
    }

    HMODULE withModule = LoadLibraryExA(withPath.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    HMODULE withoutModule = LoadLibraryExA(withoutPath.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, withModule) << withPath;
    ASSERT_NE(nullptr, withoutModule) << withoutPath;
    // The program's own resources, the same in both.
    struct {
        LPCSTR type;
        LPCSTR name;
    } own[] = {
        {RT_DIALOG, MAKEINTRESOURCEA(288)},
        {RT_GROUP_ICON, MAKEINTRESOURCEA(287)},
        {RT_ICON, MAKEINTRESOURCEA(1)},
        {RT_VERSION, MAKEINTRESOURCEA(1)},
        {RT_MANIFEST, MAKEINTRESOURCEA(1)},  // 5
    };
    int row = 0;
    for (const auto& r : own) {
        row++;
        std::string bytes = Resource(withModule, r.type, r.name);
        EXPECT_FALSE(bytes.empty()) << "row " << row << ": missing from Setup.exe";
        EXPECT_TRUE(bytes == Resource(withoutModule, r.type, r.name)) << "row " << row << " differs";
    }
    // The payload: in the one, not in the other.
    EXPECT_GT(ResourceCount(withModule, "FILES"), 0);
    EXPECT_EQ(1, ResourceCount(withModule, "UNINST"));
    EXPECT_EQ(1, ResourceCount(withModule, "DIGESTS"));
    EXPECT_EQ(0, ResourceCount(withoutModule, "FILES"));
    EXPECT_EQ(0, ResourceCount(withoutModule, "UNINST"));
    EXPECT_EQ(0, ResourceCount(withoutModule, "DIGESTS"));
    FreeLibrary(withModule);
    FreeLibrary(withoutModule);
}

}  // namespace
