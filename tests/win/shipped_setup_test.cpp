// The shipped setup program (the 32-bit build) as a file: its PE header and
// its resources, read back through the platform's resource functions.
#include <gtest/gtest.h>

#include <msxml2.h>

#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "log_digest.h"

namespace {

// Every resource is looked up in this one language, so a resource stored only under another
// language reads as missing.
const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Load must run before any other member, since Resource and the version helpers read path_ and
// module_. A fatal failure inside Load ends only Load, but gtest then skips the test body after
// SetUp.
class ShippedProgram : public ::testing::Test {
protected:
    void Load(const std::string& path)
    {
        path_ = path;
        // Mapping the file as data lets its resources be read without running any of its code or
        // resolving its imports.
        module_ = LoadLibraryExA(path_.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module_) << "cannot load " << path_ << " as data";
    }
    // The strings of the version record, which must hold each pair.
    void ExpectVersionStrings(const std::vector<std::pair<const char*, const char*>>& strings)
    {
        // The size query comes first so the buffer passed to GetFileVersionInfoA is large enough
        // for the whole record.
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &handle);
        ASSERT_GT(size, 0u);
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, info.data()));
        for (const auto& s : strings) {
            char* value = NULL;
            UINT length = 0;
            // The key 040904B0 is language 0x0409 with code page 0x04B0, so only strings stored
            // under that one translation are found.
            std::string query = std::string("\\StringFileInfo\\040904B0\\") + s.first;
            ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), (void**)&value, &length)) << s.first;
            EXPECT_STREQ(s.second, value) << s.first;
        }
    }
    // One icon group of one 32 by 32 image in 16 colours, 744 bytes.
    void ExpectIconGroup(int id);
    // The application manifest: well-formed, elevated, Windows 7 to 11, DPI
    // aware and with Common Controls 6.
    void ExpectApplicationManifest();
    void TearDown() override
    {
        // module_ stays NULL when Load failed, and TearDown still runs after a failed SetUp.
        if (module_)
            FreeLibrary(module_);
    }
    // The bytes of a resource stored in language 1033.
    std::string Resource(LPCSTR type, int id)
    {
        // An empty string stands for "not found", so callers cannot tell a missing resource from
        // an empty one.
        HRSRC found = FindResourceExA(module_, type, MAKEINTRESOURCEA(id), kEnglishUs);
        if (!found)
            return "";
        // The locked pointer points into the mapped module and is valid only while module_ is
        // loaded, so the bytes are copied into the returned string.
        const char* data = (const char*)LockResource(LoadResource(module_, found));
        return std::string(data, SizeofResource(module_, found));
    }

    std::string path_;
    HMODULE module_ = NULL;
};

class ShippedSetup : public ShippedProgram {
protected:
    void SetUp() override
    {
        // An empty configured path fails here, before any load is tried.
        ASSERT_NE('\0', WRENFIELD_SHIPPED_SETUP[0]) << "no shipped setup program was configured";
        Load(fixtures::ShippedSetupProgram());
    }
};

class ShippedUninstaller : public ShippedProgram {
protected:
    void SetUp() override
    {
        ASSERT_NE('\0', WRENFIELD_SHIPPED_UNINST[0]) << "no shipped uninstaller was configured";
        // Unlike the setup program, whose path comes from a fixture, the uninstaller's configured
        // path is converted with FromLinuxPath before it is loaded.
        Load(fixtures::FromLinuxPath(WRENFIELD_SHIPPED_UNINST));
    }
};

TEST_F(ShippedSetup, IsA32BitGuiProgram)
{
    // The headers are parsed from the file's raw bytes, not from the mapped module, so the on-disk
    // layout is what gets checked.
    std::string file = fixtures::ReadFileText(path_);
    // A file of 0x200 bytes or fewer fails here, before any header is cast from it.
    ASSERT_GT(file.size(), 0x200u);
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)file.data();
    ASSERT_EQ(IMAGE_DOS_SIGNATURE, dos->e_magic);
    // The NT headers sit at the offset held in e_lfanew and are read with the 32-bit layout; the
    // magic check below confirms that layout.
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)(file.data() + dos->e_lfanew);
    ASSERT_EQ((DWORD)IMAGE_NT_SIGNATURE, nt->Signature);
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, nt->FileHeader.Machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, nt->OptionalHeader.Magic);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, nt->OptionalHeader.Subsystem);
}

// The seal that the 32-bit program checks at start, which only the 64-bit
// twins run here: the SHA-256 of all but the checksum, the certificate
// table's entry and the seal itself, in the DOS header's reserved fields.
TEST_F(ShippedSetup, CarriesTheSealOfItsOwnBytes)
{
    std::string file = fixtures::ReadFileText(path_);
    ASSERT_GT(file.size(), 0x200u);
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)file.data();
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)(file.data() + dos->e_lfanew);
    // Both values are file offsets: the address of the field within the copied bytes minus the
    // start of those bytes.
    DWORD checksum = (DWORD)((const char*)&nt->OptionalHeader.CheckSum - file.data());
    DWORD entry =
        (DWORD)((const char*)&nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY] - file.data());
    // A nonzero certificate address means the file has been signed since the seal was made.
    EXPECT_EQ(0u, nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].VirtualAddress) << "signed";
    // Read as start and end pairs, these give four hashed ranges: 0 to 0x1C, 0x3C up to the
    // checksum, the 4 bytes after the checksum up to the certificate entry, and the 8 bytes after
    // that entry to the end. The 32-byte seal at 0x1C to 0x3C is left out, and so are the checksum
    // and the entry.
    DWORD parts[] = {0, 0x1C, 0x3C, checksum, checksum + 4, entry, entry + 8, (DWORD)file.size()};
    BYTE digest[32] = {};
    ASSERT_TRUE(Sha256Parts((const BYTE*)file.data(), parts, 4, digest));
    // The digest is compared with the 32 bytes stored at 0x1C, the same span the ranges skip.
    EXPECT_EQ(std::string((const char*)digest, 32), file.substr(0x1C, 32)) << "the seal does not match";
}

// Reads a classic dialog template item by item.
struct TemplateReader {
    // The cursor only moves forward, and every read advances it by the size of what was read.
    // Nothing checks it against the end of the resource.
    const BYTE* p;
    WORD Word() { WORD w = *(const WORD*)p; p += 2; return w; }
    DWORD Dword() { DWORD d = *(const DWORD*)p; p += 4; return d; }
    short Short() { return (short)Word(); }
    // A name or ordinal: "#n" for an ordinal.
    std::string NameOrOrdinal()
    {
        // A leading 0xFFFF word marks an ordinal. The word after it is the number, so the
        // predefined button class 0x0080 reads as "#128".
        if (*(const WORD*)p == 0xFFFF) {
            p += 2;
            return "#" + std::to_string(Word());
        }
        return Wide();
    }
    std::string Wide()
    {
        std::string text;
        // Only the low byte of each UTF-16 unit is kept, so comparisons hold only for ASCII text.
        while (WORD c = Word())
            text += (char)c;
        return text;
    }
    // Alignment is measured from the start of the template, not from the address in memory, which
    // is why the base is passed in.
    void AlignDword(const BYTE* base) { while ((p - base) % 4) p++; }
};

TEST_F(ShippedSetup, Dialog288IsTheClassicTemplateWithItsFiveControls)
{
    std::string bytes = Resource(RT_DIALOG, 288);
    ASSERT_FALSE(bytes.empty()) << "no dialog 288 in language 1033";
    const BYTE* base = (const BYTE*)bytes.data();
    TemplateReader r{base};
    // An extended template keeps 0xFFFF in its second word. Reading that form with the classic
    // layout would misplace every field below.
    ASSERT_NE(0xFFFF, ((const WORD*)base)[1]) << "an extended template, not the classic form";

    EXPECT_EQ((DWORD)(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER |
                      DS_SETFONT | DS_3DLOOK),
              r.Dword());
    EXPECT_EQ(0u, r.Dword()) << "extended style";
    // The header is read in order: style, extended style, item count, x, y, cx, cy, menu, class
    // and title. The point size and face name follow only because DS_SETFONT is set.
    WORD count = r.Word();
    EXPECT_EQ(5, count);
    EXPECT_EQ(0, r.Short());
    EXPECT_EQ(0, r.Short());
    EXPECT_EQ(237, r.Short());
    EXPECT_EQ(86, r.Short());
    EXPECT_EQ("", r.NameOrOrdinal()) << "menu";
    // windres stores the class name upper-cased; class names are compared without case.
    EXPECT_EQ(0, _stricmp("Setup", r.NameOrOrdinal().c_str())) << "class";
    EXPECT_EQ("", r.Wide()) << "title";
    EXPECT_EQ(8, r.Word());
    EXPECT_EQ("MS Sans Serif", r.Wide());

    // Button, edit and static are stored as the ordinals 0x0080, 0x0081 and 0x0082, which read
    // back as #128, #129 and #130.
    struct Control {
        std::string className;  // predefined classes are stored as atoms
        WORD id;
        std::string text;
        short x, y, cx, cy;
        DWORD style;
    };
    const Control expected[] = {
        {"#129", 1007, "", 9, 40, 220, 14,
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL},
        {"#128", 1, "OK", 61, 65, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {"#128", 2, "Cancel", 126, 65, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
        {"#130", 65535, "Enter the directory you wish to install this program in:", 9, 25, 164, 8,
         WS_CHILD | WS_VISIBLE | SS_LEFT},
        {"#130", 1008, "", 9, 10, 220, 8, WS_CHILD | WS_VISIBLE | SS_LEFT},
    };
    // Capping at 5 keeps the expected table in range even when the count check above has failed.
    for (int i = 0; i < count && i < 5; i++) {
        const Control& e = expected[i];
        // Each item template starts on a DWORD boundary, so the padding after the previous item's
        // creation-data word is skipped first.
        r.AlignDword(base);
        EXPECT_EQ(e.style, r.Dword()) << "control " << i + 1 << " style";
        EXPECT_EQ(0u, r.Dword()) << "control " << i + 1 << " extended style";
        EXPECT_EQ(e.x, r.Short()) << "control " << i + 1;
        EXPECT_EQ(e.y, r.Short()) << "control " << i + 1;
        EXPECT_EQ(e.cx, r.Short()) << "control " << i + 1;
        EXPECT_EQ(e.cy, r.Short()) << "control " << i + 1;
        EXPECT_EQ(e.id, r.Word()) << "control " << i + 1;
        EXPECT_EQ(e.className, r.NameOrOrdinal()) << "control " << i + 1;
        EXPECT_EQ(e.text, r.NameOrOrdinal()) << "control " << i + 1;
        EXPECT_EQ(0, r.Word()) << "control " << i + 1 << " creation data";
    }
}

#pragma pack(push, 2)
// Packing at 2 gives the 14-byte entry layout the group resource uses, without the padding that
// would follow the trailing WORD.
struct IconGroupEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)

void ShippedProgram::ExpectIconGroup(int id)
{
    std::string group = Resource(RT_GROUP_ICON, id);
    // A 6-byte header (reserved, type, count) plus one 14-byte entry is 20 bytes, so a group with
    // a second image fails here.
    ASSERT_EQ(6u + sizeof(IconGroupEntry), group.size());
    const WORD* header = (const WORD*)group.data();
    EXPECT_EQ(1, header[1]) << "type: icon";
    EXPECT_EQ(1, header[2]) << "one image";
    const IconGroupEntry* entry = (const IconGroupEntry*)(group.data() + 6);
    EXPECT_EQ(32, entry->width);
    EXPECT_EQ(32, entry->height);
    EXPECT_EQ(16, entry->colorCount);
    EXPECT_EQ(4, entry->bitCount);
    EXPECT_EQ(744u, entry->bytesInRes);
    // The image is looked up by the id the entry names, so the size recorded in the group must
    // match the icon resource it points to.
    EXPECT_EQ(744u, Resource(RT_ICON, entry->id).size());
}

TEST_F(ShippedSetup, IconGroup287HoldsOne32By32SixteenColourImage)
{
    ExpectIconGroup(287);
}

TEST_F(ShippedUninstaller, IconGroup117AndVersionRecord)
{
    ExpectIconGroup(117);
    // The same picture as the setup program's.
    HMODULE setup = LoadLibraryExA(fixtures::ShippedSetupProgram().c_str(), NULL,
                                   LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, setup);
    // The setup program's icon 1 is compared with the uninstaller's icon 1; the group entry's id
    // is not consulted for either.
    HRSRC found = FindResourceExA(setup, RT_ICON, MAKEINTRESOURCEA(1), kEnglishUs);
    ASSERT_NE(nullptr, found);
    std::string setupIcon((const char*)LockResource(LoadResource(setup, found)),
                          SizeofResource(setup, found));
    FreeLibrary(setup);
    EXPECT_EQ(setupIcon, Resource(RT_ICON, 1));

    ASSERT_FALSE(Resource(RT_VERSION, 1).empty()) << "no version record in language 1033";
    ExpectVersionStrings({{"FileDescription", "Wrenfield Uninstaller"},
                          {"FileVersion", "1.0"},
                          {"InternalName", "Uninst"},
                          {"OriginalFilename", "Uninst.exe"},
                          {"ProductName", "Wrenfield"},
                          {"ProductVersion", "1.0"},
                          {"Comments", " "},
                          {"LegalTrademarks", " "},
                          {"PrivateBuild", " "},
                          {"SpecialBuild", " "}});
}

TEST_F(ShippedSetup, VersionResourceHoldsEveryString)
{
    ASSERT_FALSE(Resource(RT_VERSION, 1).empty()) << "no version resource 1 in language 1033";
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", (void**)&fixed, &length));
    EXPECT_EQ(MAKELONG(0, 1), fixed->dwFileVersionMS);
    EXPECT_EQ(MAKELONG(0, 5), fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(0, 1), fixed->dwProductVersionMS);
    EXPECT_EQ(MAKELONG(0, 5), fixed->dwProductVersionLS);
    EXPECT_EQ(0x3Fu, fixed->dwFileFlagsMask);
    EXPECT_EQ(0x28u, fixed->dwFileFlags);
    EXPECT_EQ((DWORD)VOS__WINDOWS32, fixed->dwFileOS);
    EXPECT_EQ((DWORD)VFT_APP, fixed->dwFileType);
    EXPECT_EQ(0u, fixed->dwFileSubtype);
    EXPECT_EQ(0u, fixed->dwFileDateMS);
    EXPECT_EQ(0u, fixed->dwFileDateLS);

    WORD* translation = NULL;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", (void**)&translation, &length));
    // Four bytes hold exactly one language and code page pair, the one spelled 040904B0 in the
    // string queries.
    ASSERT_EQ(4u, length);
    EXPECT_EQ(0x0409, translation[0]);
    EXPECT_EQ(0x04B0, translation[1]);

    const char* const strings[][2] = {
        {"Comments", " "},
        {"FileDescription", "Fernwickhold Setup"},
        {"FileVersion", "1.0.5"},
        {"InternalName", "Setup"},
        {"LegalTrademarks", " "},  // 5
        {"OriginalFilename", "Setup.exe"},
        {"PrivateBuild", " "},
        {"ProductName", "Fernwickhold"},
        {"ProductVersion", "1.0.5"},
        {"SpecialBuild", " "},  // 10
        {"CompanyName", "Fernwick Works"},
    };
    for (const auto& s : strings) {
        char* value = NULL;
        std::string query = std::string("\\StringFileInfo\\040904B0\\") + s[0];
        ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), (void**)&value, &length)) << s[0];
        EXPECT_STREQ(s[1], value) << s[0];
    }
    // Read wide: the sign is outside ASCII.
    wchar_t* copyright = NULL;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\LegalCopyright", (void**)&copyright,
                               &length));
    EXPECT_TRUE(std::wstring(L"\u00A9 2026 Fernwick Works") == copyright);
}

}  // namespace

// MSXML 3's document and its interface; mingw's import libraries lack both ids.
const CLSID kDomDocument30 = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};
const IID kXmlDomDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// The platform's XML parser, with the manifest's namespaces for XPath.
class ManifestDocument {
public:
    explicit ManifestDocument(const std::string& xml)
    {
        // Each construction is paired with the CoUninitialize in the destructor, including the
        // case where the instance cannot be created.
        CoInitialize(NULL);
        if (FAILED(CoCreateInstance(kDomDocument30, NULL, CLSCTX_INPROC_SERVER, kXmlDomDocument2,
                                    (void**)&doc_)))
            return;
        // With asynchronous loading off, loadXML returns only after parsing finishes, so ok
        // reflects the whole document.
        doc_->put_async(VARIANT_FALSE);
        // MSXML 3 only evaluates XPath in Select once this property is set.
        Property(L"SelectionLanguage", L"XPath");
        // These prefixes are the ones the XPath queries in ExpectApplicationManifest use. A prefix
        // missing here would make selectNodes fail, and Select would then return an empty list.
        Property(L"SelectionNamespaces",
                 L"xmlns:a='urn:schemas-microsoft-com:asm.v1' xmlns:v3='urn:schemas-microsoft-com:asm.v3' "
                 L"xmlns:c='urn:schemas-microsoft-com:compatibility.v1' "
                 L"xmlns:ws='http://schemas.microsoft.com/SMI/2005/WindowsSettings'");
        BSTR text = Bstr(xml);
        VARIANT_BOOL ok = VARIANT_FALSE;
        doc_->loadXML(text, &ok);
        SysFreeString(text);
        loaded_ = ok == VARIANT_TRUE;
        if (!loaded_) {
            IXMLDOMParseError* error = NULL;
            BSTR reason = NULL;
            long line = 0;
            if (SUCCEEDED(doc_->get_parseError(&error)) && error) {
                error->get_reason(&reason);
                error->get_line(&line);
                error->Release();
            }
            problem_ = "line " + std::to_string(line) + ": " + Narrow(reason);
            SysFreeString(reason);
        }
    }
    ~ManifestDocument()
    {
        // The document is released before COM is uninitialized.
        if (doc_)
            doc_->Release();
        CoUninitialize();
    }
    // Select dereferences doc_, so callers must check created() before calling it.
    bool created() const { return doc_ != NULL; }
    bool loaded() const { return loaded_; }
    const std::string& problem() const { return problem_; }

    // The texts of the nodes that the XPath expression selects.
    std::vector<std::string> Select(const char* xpath)
    {
        std::vector<std::string> texts;
        IXMLDOMNodeList* nodes = NULL;
        BSTR query = Bstr(xpath);
        if (SUCCEEDED(doc_->selectNodes(query, &nodes)) && nodes) {
            IXMLDOMNode* node = NULL;
            // nextNode returns S_FALSE and a NULL node once the list is exhausted, which ends the
            // loop.
            while (nodes->nextNode(&node) == S_OK && node) {
                BSTR text = NULL;
                node->get_text(&text);
                texts.push_back(Narrow(text));
                SysFreeString(text);
                node->Release();
            }
            nodes->Release();
        }
        SysFreeString(query);
        return texts;
    }

private:
    void Property(const wchar_t* name, const wchar_t* value)
    {
        BSTR n = SysAllocString(name);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(value);
        doc_->setProperty(n, v);
        VariantClear(&v);
        SysFreeString(n);
    }
    static BSTR Bstr(const std::string& text)
    {
        // The first call only measures the UTF-16 length, which then sizes the BSTR that the
        // second call fills.
        int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), NULL, 0);
        BSTR out = SysAllocStringLen(NULL, count);
        MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), out, count);
        return out;
    }
    static std::string Narrow(BSTR text)
    {
        std::string out;
        // A NULL BSTR gives an empty string. Any unit at or above 128 becomes '?', so non-ASCII
        // text never matches.
        for (UINT i = 0; text && i < SysStringLen(text); i++)
            out += text[i] < 128 ? (char)text[i] : '?';
        return out;
    }

    IXMLDOMDocument2* doc_ = NULL;
    bool loaded_ = false;
    std::string problem_;
};

void ShippedProgram::ExpectApplicationManifest()
{
    std::string xml = Resource(RT_MANIFEST, 1);
    ASSERT_FALSE(xml.empty()) << "no manifest resource 1 in language 1033";
    ManifestDocument doc(xml);
    ASSERT_TRUE(doc.created()) << "the XML parser is missing";
    ASSERT_TRUE(doc.loaded()) << "not well-formed: " << doc.problem();

    // Comparing vectors requires exactly one selected node, so a duplicated or missing element
    // fails just as a wrong value would.
    EXPECT_EQ(std::vector<std::string>{"requireAdministrator"},
              doc.Select("/a:assembly/v3:trustInfo/v3:security/v3:requestedPrivileges/"
                         "v3:requestedExecutionLevel/@level"));
    std::vector<std::string> systems = doc.Select("/a:assembly/c:compatibility/c:application/c:supportedOS/@Id");
    // Comparing as sets ignores the order of the entries and any repeats, but not extra or missing
    // ids.
    EXPECT_EQ((std::set<std::string>{
                  "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
                  "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
                  "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
                  "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
              }),
              std::set<std::string>(systems.begin(), systems.end()));
    EXPECT_EQ(std::vector<std::string>{"true"},
              doc.Select("/a:assembly/v3:application/v3:windowsSettings/ws:dpiAware"));
    // The predicate selects the dependency by assembly name, so other dependencies in the manifest
    // do not affect the two checks below.
    const char* controls =
        "/a:assembly/a:dependency/a:dependentAssembly/"
        "a:assemblyIdentity[@name='Microsoft.Windows.Common-Controls']";
    EXPECT_EQ(std::vector<std::string>{"6.0.0.0"}, doc.Select((std::string(controls) + "/@version").c_str()));
    EXPECT_EQ(std::vector<std::string>{"6595b64144ccf1df"},
              doc.Select((std::string(controls) + "/@publicKeyToken").c_str()));
}

TEST_F(ShippedSetup, CarriesItsApplicationManifest)
{
    ExpectApplicationManifest();
}

TEST_F(ShippedUninstaller, CarriesItsApplicationManifest)
{
    ExpectApplicationManifest();
}
