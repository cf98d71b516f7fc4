// The sample product's manifest, generated at build time: its description is
// compiled into this test with the programs' own header and checked field by
// field, and the resource scripts and build settings are checked as text.
#include <gtest/gtest.h>

#include <cstring>

#include "setup_description.h"
#include "test_util.h"

namespace wrenfield::manifest::test {
namespace {

TEST(ManifestGolden, DescriptionHoldsTheSampleProduct) {
    const SetupDescription& d = Description;
    EXPECT_STREQ(d.productName, "Fernwickhold");
    EXPECT_STREQ(d.defaultFolderName, "Fernwickhold");
    EXPECT_STREQ(d.runningWindowTitle, "Fernwickhold");
    EXPECT_STREQ(d.runningWindowClass, "Fernwickhold");

    ASSERT_EQ(PayloadRowCount, 3);
    const struct {
        unsigned short id;
        const char* name;
        const char* shortcut;
    } files[] = {
        {289, "Fernwickhold.exe", "Fernwickhold"},
        {304, "Fernwickhold.chm", "Fernwickhold Help"},
        {303, "ReadMe.doc", "ReadMe"},
    };
    for (int i = 0; i < PayloadRowCount; ++i) {
        EXPECT_EQ(d.files.resourceId[i], files[i].id) << "file row " << i;
        EXPECT_STREQ(d.files.fileName[i], files[i].name) << "file row " << i;
        EXPECT_STREQ(d.files.shortcutName[i], files[i].shortcut) << "file row " << i;
    }

    ASSERT_EQ(RegistryRowCount, 3);
    const struct {
        const char* root;
        const char* key;
        const char* value;
    } registry[] = {
        {"HKCU", "Software\\Fernwickhold", ""},
        {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Fernwickhold"},
        {"HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold", ""},
    };
    for (int i = 0; i < RegistryRowCount; ++i) {
        EXPECT_STREQ(d.registryCleanup.rootName[i], registry[i].root) << "registry row " << i;
        EXPECT_STREQ(d.registryCleanup.subKey[i], registry[i].key) << "registry row " << i;
        EXPECT_STREQ(d.registryCleanup.valueName[i], registry[i].value) << "registry row " << i;
    }

    ASSERT_EQ(ObsoleteFileCount, 2);
    EXPECT_STREQ(d.obsoleteFiles[0], "Register.txt");
    EXPECT_STREQ(d.obsoleteFiles[1], "Readme.txt");
    EXPECT_STREQ(d.launchParameters, "/s");
    EXPECT_EQ(d.mainFileIndex, 0);
    EXPECT_EQ(d.launchFileIndex, 0);
    EXPECT_EQ(d.unattended, 1);
    EXPECT_EQ(d.maxInstallDirLength, 190);
    EXPECT_EQ(d.codePage, 0u);
}

TEST(ManifestGolden, GeneratedTextsOfTheSampleProduct) {
    const std::filesystem::path dir = SAMPLE_GENERATED;
    // The counts and columns that the setup program's code, compiled once for
    // every product, finds by name.
    EXPECT_EQ(ReadText(dir / "setup_description.cpp"),
              R"(// The setup description of Fernwickhold: generated from product.toml, do not edit.
#include "setup_description.h"

const int PayloadRowCount = 3, RegistryRowCount = 3, ObsoleteFileCount = 2;

static const unsigned short Ids[] = {289, 304, 303};
static const char* const FileNames[] = {"Fernwickhold.exe", "Fernwickhold.chm", "ReadMe.doc"};
static const char* const ShortcutNames[] = {"Fernwickhold", "Fernwickhold Help", "ReadMe"};
static const char* const RootNames[] = {"HKCU", "HKCU", "HKLM"};
static const char* const SubKeys[] = {
    "Software\\Fernwickhold",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fernwickhold",
};
static const char* const ValueNames[] = {"", "Fernwickhold", ""};
static const char* const ObsoleteFiles[] = {"Register.txt", "Readme.txt"};

const SetupDescription Description = {
    "Fernwickhold",
    "Fernwickhold",
    "Fernwickhold",
    "Fernwickhold",
    {Ids, FileNames, ShortcutNames},
    {RootNames, SubKeys, ValueNames},
    ObsoleteFiles,
    "/s",
    0,
    0,
    "1.0.5",
    "Fernwick Works",
    1,
    190,
    0,
};
)");

    EXPECT_EQ(ReadText(dir / "payload.rc"),
              "// The payload resources of Fernwickhold: generated from product.toml, do not edit.\n"
              "LANGUAGE 9, 1\n"
              "289 FILES \"payload/Fernwickhold.exe\"\n"
              "304 FILES \"payload/Fernwickhold.chm\"\n"
              "303 FILES \"payload/ReadMe.doc\"\n"
              "292 UNINST \"292.szdd\"\n"
              "1 DIGESTS \"payload.list.digests\"\n");

    EXPECT_EQ(ReadText(dir / "payload.cmake"),
              "# The payload of Fernwickhold: generated from product.toml, do not edit.\n"
              "set(PRODUCT_KEY \"fernwickhold\")\n"
              "set(PRODUCT_NAME \"Fernwickhold\")\n"
              "set(PRODUCT_VERSION \"1.0.5\")\n"
              "set(PRODUCT_PUBLISHER \"Fernwick Works\")\n"
              "set(SIGN_CERTIFICATE \"\")\n"
              "set(SIGN_KEY \"\")\n"
              "set(SIGN_TIMESTAMP_SERVER \"\")\n"
              "set(PAYLOAD_IDS 289 304 303)\n"
              "set(PAYLOAD_PACKED\n"
              "    \"payload/Fernwickhold.exe\"\n"
              "    \"payload/Fernwickhold.chm\"\n"
              "    \"payload/ReadMe.doc\"\n"
              ")\n"
              "set(PAYLOAD_SOURCES \"" SAMPLE_DIR "/ReadMe.doc\")\n"
              "set(PAYLOAD_BUILT\n"
              "    \"Fernwickhold.exe\"\n"
              "    \"Fernwickhold.chm\"\n"
              ")\n");

    // Built files by name, without a folder of built files given; the last
    // character is the installed name's.
    EXPECT_EQ(ReadText(dir / "payload.list"),
              "Fernwickhold.exe\t" SAMPLE_GENERATED "/payload/Fernwickhold.exe\te\n"
              "Fernwickhold.chm\t" SAMPLE_GENERATED "/payload/Fernwickhold.chm\tm\n"
              SAMPLE_DIR "/ReadMe.doc\t" SAMPLE_GENERATED "/payload/ReadMe.doc\tc\n");

    // What names the vendor in Setup.exe: our icon, their version record.
    EXPECT_EQ(ReadText(dir / "product.rc"),
              R"(// What names the vendor in the setup program of Fernwickhold: generated from product.toml, do not edit.
LANGUAGE 9, 1
287 ICON "setup.ico"
1 VERSIONINFO
FILEVERSION 1, 0, 5, 0
PRODUCTVERSION 1, 0, 5, 0
FILEFLAGSMASK 0x3F
FILEFLAGS 0x28  // VS_FF_PRIVATEBUILD | VS_FF_SPECIALBUILD
FILEOS 0x4  // VOS__WINDOWS32
FILETYPE 0x1  // VFT_APP
FILESUBTYPE 0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "Comments", L" "
            VALUE "CompanyName", L"Fernwick Works"
            VALUE "FileDescription", L"Fernwickhold Setup"
            VALUE "FileVersion", L"1.0.5"
            VALUE "InternalName", L"Setup"
            VALUE "LegalCopyright", L"\x00A9 2026 Fernwick Works"
            VALUE "LegalTrademarks", L" "
            VALUE "OriginalFilename", L"Setup.exe"
            VALUE "PrivateBuild", L" "
            VALUE "ProductName", L"Fernwickhold"
            VALUE "ProductVersion", L"1.0.5"
            VALUE "SpecialBuild", L" "
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x0409, 0x04B0
    END
END
)");
}

}  // namespace
}  // namespace wrenfield::manifest::test
