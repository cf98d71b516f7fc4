// The libraries that the programs import, read from their files: Windows
// resolves these before the first line of the program runs, looking beside
// the program first for any name that is not one of its KnownDLLs, and for
// every library that those load in turn (user32 loads uxtheme, ...). So the
// programs import KERNEL32 alone, load-time or delay-loaded; everything else
// they load themselves once the search is restricted to the system folder,
// and find each function by its plain name. And the parts of the files that
// tools judging a program read first: the names, and the DOS program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "setup_imports.h"
#include "uninstall_imports.h"

namespace {

bool Allowed(const std::string& name)
{
    return _stricmp("kernel32.dll", name.c_str()) == 0;
}

// A PE file read whole, and its import directories walked by hand: what the
// loader reads, with no library of the platform in between.
class PeFile {
public:
    explicit PeFile(const std::string& bytes) : bytes_(bytes) {}

    // The names of the imported libraries, load-time and delay-loaded, in
    // file order; a message in problem() when the file is malformed.
    std::vector<std::string> Imports()
    {
        std::vector<std::string> names;
        const IMAGE_DOS_HEADER* dos = At<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE)
            return Fail("no DOS header"), names;
        DWORD nt = dos->e_lfanew;
        const IMAGE_FILE_HEADER* file = At<IMAGE_FILE_HEADER>(nt + 4);
        const WORD* magic = At<WORD>(nt + 4 + sizeof(IMAGE_FILE_HEADER));
        if (!At<DWORD>(nt) || *At<DWORD>(nt) != IMAGE_NT_SIGNATURE || !file || !magic)
            return Fail("no PE header"), names;
        const IMAGE_DATA_DIRECTORY* directories = NULL;
        DWORD count = 0;
        if (*magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
            const IMAGE_OPTIONAL_HEADER32* optional = At<IMAGE_OPTIONAL_HEADER32>(nt + 4 + sizeof *file);
            if (optional) {
                directories = optional->DataDirectory;
                count = optional->NumberOfRvaAndSizes;
            }
        } else if (*magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            const IMAGE_OPTIONAL_HEADER64* optional = At<IMAGE_OPTIONAL_HEADER64>(nt + 4 + sizeof *file);
            if (optional) {
                directories = optional->DataDirectory;
                count = optional->NumberOfRvaAndSizes;
            }
        }
        if (!directories)
            return Fail("no optional header"), names;
        sections_ = nt + 4 + sizeof *file + file->SizeOfOptionalHeader;
        sectionCount_ = file->NumberOfSections;

        if (count > IMAGE_DIRECTORY_ENTRY_IMPORT && directories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress) {
            DWORD offset = Offset(directories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
            if (!offset)
                return Fail("import directory outside the sections"), names;
            for (;; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
                const IMAGE_IMPORT_DESCRIPTOR* entry = At<IMAGE_IMPORT_DESCRIPTOR>(offset);
                if (!entry)
                    return Fail("import directory runs off the file"), names;
                if (entry->Name == 0)
                    break;
                names.push_back(Text(entry->Name));
            }
        }
        if (count > IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT &&
            directories[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].VirtualAddress) {
            DWORD offset = Offset(directories[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].VirtualAddress);
            if (!offset)
                return Fail("delay import directory outside the sections"), names;
            for (;; offset += sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)) {
                const IMAGE_DELAYLOAD_DESCRIPTOR* entry = At<IMAGE_DELAYLOAD_DESCRIPTOR>(offset);
                if (!entry)
                    return Fail("delay import directory runs off the file"), names;
                if (entry->DllNameRVA == 0)
                    break;
                names.push_back(Text(entry->DllNameRVA));
            }
        }
        return names;
    }
    const std::string& problem() const { return problem_; }

    // A 32-bit program's jumps through an import pointer at the start of its
    // code (each "jmp *address", the way every function called straight is
    // reached), as the relative addresses of their operands; and of those,
    // the ones that no base relocation adjusts: moved by address
    // randomisation, such a jump goes through a wrong pointer.
    std::vector<DWORD> Jumps(std::vector<DWORD>& unrelocated)
    {
        std::vector<DWORD> jumps;
        Imports();
        const IMAGE_DOS_HEADER* dos = At<IMAGE_DOS_HEADER>(0);
        const IMAGE_OPTIONAL_HEADER32* optional =
            dos ? At<IMAGE_OPTIONAL_HEADER32>(dos->e_lfanew + 4 + sizeof(IMAGE_FILE_HEADER)) : NULL;
        if (!optional || optional->Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC || sectionCount_ == 0)
            return Fail("not a 32-bit program"), jumps;
        const IMAGE_SECTION_HEADER* code = At<IMAGE_SECTION_HEADER>(sections_);
        for (DWORD at = code->PointerToRawData;; at += 6) {
            while (At<BYTE>(at) && *At<BYTE>(at) == 0x90)  // fill between the jumps
                at++;
            const BYTE* jump = At<BYTE>(at);
            if (!At<DWORD>(at + 2) || jump[0] != 0xFF || jump[1] != 0x25)
                break;
            jumps.push_back(code->VirtualAddress + (at - code->PointerToRawData) + 2);
        }
        std::vector<DWORD> relocated;
        const IMAGE_DATA_DIRECTORY& directory = optional->DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
        DWORD offset = Offset(directory.VirtualAddress), end = offset + directory.Size;
        while (offset && offset < end) {
            const IMAGE_BASE_RELOCATION* block = At<IMAGE_BASE_RELOCATION>(offset);
            if (!block || block->SizeOfBlock < sizeof *block)
                return Fail("base relocations malformed"), jumps;
            for (DWORD entry = sizeof *block; entry + 2 <= block->SizeOfBlock; entry += 2) {
                const WORD* fixup = At<WORD>(offset + entry);
                if (fixup && *fixup >> 12 == IMAGE_REL_BASED_HIGHLOW)
                    relocated.push_back(block->VirtualAddress + (*fixup & 0xFFF));
            }
            offset += block->SizeOfBlock;
        }
        for (DWORD jump : jumps)
            if (std::find(relocated.begin(), relocated.end(), jump) == relocated.end())
                unrelocated.push_back(jump);
        return jumps;
    }

private:
    template <typename T>
    const T* At(DWORD offset) const
    {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
            return NULL;
        return (const T*)(bytes_.data() + offset);
    }
    // The file offset of a relative virtual address, 0 when no section holds it.
    DWORD Offset(DWORD rva) const
    {
        for (WORD i = 0; i < sectionCount_; i++) {
            const IMAGE_SECTION_HEADER* section = At<IMAGE_SECTION_HEADER>(sections_ + i * sizeof(IMAGE_SECTION_HEADER));
            if (!section)
                return 0;
            DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
            if (rva >= section->VirtualAddress && rva - section->VirtualAddress < size)
                return section->PointerToRawData + (rva - section->VirtualAddress);
        }
        return 0;
    }
    std::string Text(DWORD rva)
    {
        DWORD offset = Offset(rva);
        std::string text;
        while (offset && offset < bytes_.size() && bytes_[offset] && text.size() < 256)
            text += bytes_[offset++];
        if (text.empty())
            Fail("an import names no library");
        return text;
    }
    void Fail(const char* what)
    {
        if (problem_.empty())
            problem_ = what;
    }

    const std::string& bytes_;
    DWORD sections_ = 0;
    WORD sectionCount_ = 0;
    std::string problem_;
};

TEST(ImportedLibraries, AreKernel32Alone)
{
    struct {
        const char* what;
        const char* linuxPath;
    } programs[] = {
        {"the shipped Setup.exe", WRENFIELD_SHIPPED_SETUP},
        {"the shipped Uninst.exe", WRENFIELD_SHIPPED_UNINST},
        {"the tested Setup.exe", WRENFIELD_SETUP},
        {"the tested Uninst.exe", WRENFIELD_UNINST},
    };
    int row = 0;
    for (const auto& program : programs) {
        row++;
        ASSERT_NE('\0', program.linuxPath[0]) << "row " << row << ": " << program.what << " was not configured";
        std::string bytes = fixtures::ReadFileText(fixtures::FromLinuxPath(program.linuxPath));
        ASSERT_FALSE(bytes.empty()) << "row " << row << ": cannot read " << program.linuxPath;
        PeFile file(bytes);
        std::vector<std::string> imports = file.Imports();
        EXPECT_EQ("", file.problem()) << "row " << row << ": " << program.what;
        EXPECT_FALSE(imports.empty()) << "row " << row << ": " << program.what << " imports nothing";
        for (const std::string& name : imports)
            EXPECT_TRUE(Allowed(name)) << "row " << row << ": " << program.what << " imports " << name
                                       << ", which Windows would load, with what it loads, before the program's first line";
    }
}

TEST(ImportedLibraries, EveryJumpOfTheShippedProgramsIsRelocated)
{
    for (const char* linuxPath : {WRENFIELD_SHIPPED_SETUP, WRENFIELD_SHIPPED_UNINST}) {
        std::string bytes = fixtures::ReadFileText(fixtures::FromLinuxPath(linuxPath));
        ASSERT_FALSE(bytes.empty()) << "cannot read " << linuxPath;
        PeFile file(bytes);
        std::vector<DWORD> unrelocated;
        std::vector<DWORD> jumps = file.Jumps(unrelocated);
        EXPECT_EQ("", file.problem()) << linuxPath;
        EXPECT_FALSE(jumps.empty()) << linuxPath << ": no jumps found, nothing was checked";
        for (DWORD jump : unrelocated)
            ADD_FAILURE() << linuxPath << ": the jump at relative address 0x" << std::hex << jump - 2
                          << " has no base relocation";
    }
}

// One function of a program's list, and its library.
struct ListedFunction {
    std::string library;
    std::string name;
};

std::vector<ListedFunction> Listed(bool setup)
{
    std::vector<ListedFunction> functions;
    std::string library;
#define LIST_LIBRARY(name) library = #name ".dll";
#define LIST_FUNCTION(name, stack) functions.push_back({library, #name});
    if (setup) {
        SETUP_IMPORTS(LIST_LIBRARY, LIST_FUNCTION)
    } else {
        UNINSTALL_IMPORTS(LIST_LIBRARY, LIST_FUNCTION)
    }
#undef LIST_LIBRARY
#undef LIST_FUNCTION
    return functions;
}

// Every listed function is exported by its library in the system folder
// under the name the list gives it: the programs ask for it by that name.
TEST(ImportedLibraries, EveryListedFunctionIsExportedUnderItsName)
{
    for (bool setup : {true, false}) {
        const char* program = setup ? "setup" : "the uninstaller";
        std::vector<ListedFunction> functions = Listed(setup);
        ASSERT_FALSE(functions.empty()) << program;
        for (const ListedFunction& function : functions) {
            HMODULE module = LoadLibraryExA(function.library.c_str(), NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
            ASSERT_NE(nullptr, module) << program << ": " << function.library;
            EXPECT_NE(nullptr, (void*)GetProcAddress(module, function.name.c_str()))
                << program << ": " << function.library << " exports no " << function.name;
        }
    }
}

// FNV-1a, 32 bits, of a name: how the programs once stored the names of
// their functions, and what malware analysis reads as API hashing.
DWORD Fnv1a(const std::string& name)
{
    DWORD hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// The shipped programs hold each listed function's name as plain text, the
// "\0"-terminated string that they hand GetProcAddress, and no FNV-1a hash
// of any name of either list anywhere in their bytes.
TEST(ImportedLibraries, ShippedProgramsHoldTheNamesAndNoHashesOfThem)
{
    std::vector<ListedFunction> setup = Listed(true), uninstall = Listed(false);
    std::vector<ListedFunction> both = setup;
    both.insert(both.end(), uninstall.begin(), uninstall.end());
    struct {
        const char* what;
        const char* linuxPath;
        const std::vector<ListedFunction>& own;
    } programs[] = {
        {"Setup.exe", WRENFIELD_SHIPPED_SETUP, setup},
        {"Setup-without-payload.exe", WRENFIELD_SHIPPED_SETUP_WITHOUT_PAYLOAD, setup},
        {"Uninst.exe", WRENFIELD_SHIPPED_UNINST, uninstall},
    };
    int row = 0;
    for (const auto& program : programs) {
        row++;
        ASSERT_NE('\0', program.linuxPath[0]) << "row " << row << ": " << program.what << " was not configured";
        std::string bytes = fixtures::ReadFileText(fixtures::FromLinuxPath(program.linuxPath));
        ASSERT_FALSE(bytes.empty()) << "row " << row << ": cannot read " << program.linuxPath;
        for (const ListedFunction& function : program.own)
            EXPECT_NE(std::string::npos, bytes.find(std::string(1, '\0') + function.name + std::string(1, '\0')))
                << "row " << row << ": " << program.what << " does not hold the name " << function.name;
        for (const ListedFunction& function : both) {
            DWORD hash = Fnv1a(function.name);
            std::string stored((const char*)&hash, sizeof hash);  // as the processor stores it
            size_t at = bytes.find(stored);
            EXPECT_EQ(std::string::npos, at) << "row " << row << ": " << program.what << " holds the FNV-1a hash of "
                                             << function.name << " at offset " << at;
        }
    }
}

// The DOS program that every linker puts before the PE headers: it prints
// "This program cannot be run in DOS mode." and ends. Tools that judge a
// program read one that is not this as a sign of a packed or patched file.
TEST(ShippedPrograms, KeepTheStandardDosProgram)
{
    // push cs; pop ds; mov dx, 0Eh; mov ah, 9; int 21h; mov ax, 4C01h; int 21h
    const unsigned char code[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
    const std::string message = "This program cannot be run in DOS mode.\r\r\n$";
    struct {
        const char* what;
        std::string path;
    } programs[] = {
        {"the shipped Setup.exe", fixtures::ShippedSetupProgram()},
        {"the shipped Setup-without-payload.exe", fixtures::FromLinuxPath(WRENFIELD_SHIPPED_SETUP_WITHOUT_PAYLOAD)},
        {"the shipped Uninst.exe", fixtures::FromLinuxPath(WRENFIELD_SHIPPED_UNINST)},
        {"the tested Setup.exe", fixtures::FromLinuxPath(WRENFIELD_SETUP)},
        {"the tested Uninst.exe", fixtures::FromLinuxPath(WRENFIELD_UNINST)},  // 5
    };
    int row = 0;
    for (const auto& program : programs) {
        row++;
        std::string file = fixtures::ReadFileText(program.path);
        ASSERT_GT(file.size(), 0x80u) << "row " << row << ": cannot read " << program.path;
        const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)file.data();
        // Where DOS starts it: after the header's paragraphs, at CS:IP.
        size_t entry = 16 * ((size_t)dos->e_cparhdr + dos->e_cs) + dos->e_ip;
        size_t end = entry + sizeof code + message.size();
        ASSERT_LE(end, (size_t)dos->e_lfanew) << "row " << row << ": " << program.what
                                              << " has no room for the DOS program before its PE headers";
        EXPECT_EQ(std::string((const char*)code, sizeof code), file.substr(entry, sizeof code))
            << "row " << row << ": " << program.what << ": the DOS program's code";
        EXPECT_EQ(message, file.substr(entry + sizeof code, message.size()))
            << "row " << row << ": " << program.what << ": the DOS program's message";
        // The image DOS loads (pages, and bytes in the last) holds the program.
        size_t image = 512 * ((size_t)dos->e_cp - 1) + (dos->e_cblp ? dos->e_cblp : 512);
        EXPECT_GE(image, end) << "row " << row << ": " << program.what;
    }
}

}  // namespace
