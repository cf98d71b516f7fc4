// Which folders count as the administrators' alone: the decision on owners
// and access lists written as SDDL, and the walk up a real folder chain.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "folder_trust.h"

#include <sddl.h>

using fixtures::ScratchFolder;

namespace {

const char kTrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// The user that Wine shows as every file's owner.
const char kWineUser[] = "S-1-5-21-0-0-0-1000";

struct DescriptorCase {
    std::string sddl;
    bool asFolder;  // accepted as the install folder
    bool asAbove;   // accepted as a folder above it
    bool asRoot;    // accepted as the drive root above it
    const char* alsoTrusted;
};

TEST(IsAdministratorsOnly, DecidesOnOwnerAndEveryEntryThatApplies)
{
    const std::string ti = kTrustedInstaller;
    const DescriptorCase cases[] = {
        // What setup makes, and what Program Files has.
        {"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", true, true, true, NULL},
        {"O:" + ti + "D:PAI(A;;FA;;;" + ti + ")(A;OICIIO;GA;;;" + ti + ")(A;;0x1301bf;;;SY)"
         "(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)"
         "(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)", true, true, true, NULL},
        // Owned by a standard user: the owner may always change the list.
        {"O:S-1-5-21-1-2-3-1001D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false, false, false, NULL},
        // Users may write (on a drive root: as on one that Windows formats).
        {"O:BAD:(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)", false, false, true, NULL},
        // Authenticated Users may delete what it holds.  5
        {"O:BAD:(A;;FA;;;BA)(A;;0x1200e9;;;AU)", false, false, false, NULL},
        // Users may only set the list, or take ownership, or delete it (no
        // harm on a drive root, which cannot go).
        {"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)", false, false, false, NULL},
        {"O:BAD:(A;;FA;;;BA)(A;;WO;;;BU)", false, false, false, NULL},
        {"O:BAD:(A;;FA;;;BA)(A;;SD;;;BU)", false, false, true, NULL},
        // A drive root: users may make folders, not remove others'.
        {"O:SYG:SYD:AI(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)(A;OICI;FA;;;SY)(A;OICIIO;GA;;;CO)"
         "(A;OICI;0x1200a9;;;BU)(A;OICI;FA;;;BA)", false, true, true, NULL},
        // Entries for what is made inside only (CREATOR OWNER) do not apply.  10
        {"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;CO)(A;OICIIO;FA;;;BU)", true, true, true, NULL},
        // Denials only take rights away.
        {"O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", true, true, true, NULL},
        // What Wine shows for a folder with mode 0777, and for one of 0755.
        {std::string("O:") + kWineUser + "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + kWineUser + ")(A;OICI;0x1301ff;;;WD)",
         false, false, false, kWineUser},
        {std::string("O:") + kWineUser + "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + kWineUser + ")(A;OICI;0x1200a9;;;WD)",
         true, true, true, kWineUser},
        // The same user where the platform keeps owners (Windows): refused.
        {std::string("O:") + kWineUser + "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + kWineUser + ")", false, false, false, NULL},
        // A drive formatted by Windows: Authenticated Users may modify (and so
        // "delete" the root, which nobody can, and make entries), not delete
        // what others made.
        {"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;AU)(A;OICI;0x1200a9;;;BU)", false, false, true,
         NULL},  // 15
        // Any user reading and running only.
        {"O:SYD:(A;;FA;;;SY)(A;;0x1200a9;;;WD)(A;;0x1200a9;;;AN)", true, true, true, NULL},
    };
    int row = 0;
    for (const DescriptorCase& c : cases) {
        row++;
        PSECURITY_DESCRIPTOR descriptor = NULL;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(c.sddl.c_str(), SDDL_REVISION_1,
                                                                         &descriptor, NULL))
            << "row " << row << ": " << c.sddl;
        PSID also = NULL;
        if (c.alsoTrusted)
            ASSERT_TRUE(ConvertStringSidToSidA(c.alsoTrusted, &also)) << "row " << row;
        EXPECT_EQ(c.asFolder, !!IsAdministratorsOnly(descriptor, TheFolder, also)) << "row " << row << " as the folder: " << c.sddl;
        EXPECT_EQ(c.asAbove, !!IsAdministratorsOnly(descriptor, AboveIt, also)) << "row " << row << " as above: " << c.sddl;
        EXPECT_EQ(c.asRoot, !!IsAdministratorsOnly(descriptor, DriveRootAboveIt, also)) << "row " << row << " as a drive root: " << c.sddl;
        LocalFree(also);
        LocalFree(descriptor);
    }

    // No list at all lets everyone do everything. (Wine's SDDL reader makes
    // an empty list of "NO_ACCESS_CONTROL", so the row is built here.)
    SECURITY_DESCRIPTOR open;
    PSID administrators = NULL;
    ASSERT_TRUE(ConvertStringSidToSidA("BA", &administrators));
    InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&open, administrators, FALSE);
    SetSecurityDescriptorDacl(&open, TRUE, NULL, FALSE);
    for (FolderPlace place : {TheFolder, AboveIt, DriveRootAboveIt})
        EXPECT_FALSE(IsAdministratorsOnly(&open, place, NULL)) << place;
    LocalFree(administrators);
}

// On the machine: a chain whose folders Wine shows as the administrators'
// (mode 0755), one that others may write to (made with Everyone's full
// control, which Wine keeps as mode bits), and missing folders below.
TEST(IsFolderChainAdministratorsOnly, WalksUpEveryFolderThatExists)
{
    ScratchFolder scratch("trust-chain");
    std::string plain = scratch / "plain";
    std::string open = scratch / "open";
    ASSERT_TRUE(CreateDirectoryA(plain.c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryA(open.c_str(), NULL));
    PSECURITY_DESCRIPTOR everyone = NULL;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                     &everyone, NULL));
    ASSERT_TRUE(SetFileSecurityA(open.c_str(), DACL_SECURITY_INFORMATION, everyone));
    LocalFree(everyone);

    const struct {
        std::string folder;
        std::string refused;  // "" when accepted
    } cases[] = {
        {plain, ""},
        {plain + "\\", ""},
        {plain + "\\new\\deeper", ""},
        {open, open},
        {open + "\\new\\deeper", open},  // 5
        {"C:\\", ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        char refused[MAX_PATH];
        memset(refused, 'x', sizeof refused);
        EXPECT_EQ(c.refused.empty(), !!IsFolderChainAdministratorsOnly(c.folder.c_str(), refused))
            << "row " << row << ": " << c.folder;
        EXPECT_EQ(c.refused, refused) << "row " << row;
    }
}

}  // namespace
