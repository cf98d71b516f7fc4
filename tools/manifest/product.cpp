// The [product] and [signing] tables.
#include "codepage.h"
#include "read.h"

namespace wrenfield::manifest::detail {

namespace fs = std::filesystem;

// Reads [signing]: the certificate and private key (PEM or DER files) that
// sign both programs, and the RFC 3161 time-stamp server, if any.
void ReadSigning(const toml::table& root, const fs::path& folder, Manifest& m) {
    const toml::node* node = root.get("signing");
    // Without [signing], the signing fields of m are left as they were.
    if (!node) return;
    if (!node->is_table()) Refuse(node, "signing must be a table ([signing]), not " + std::string(TypeName(node->type())));
    Section s{*node->as_table(), "[signing]"};
    CheckKeys(s, {"certificate", "key", "timestamp_server"});
    // Find refuses a missing key, so the dereference only runs on a present node.
    Keep([&] { m.signingCertificate = ReadFilePath(s, "certificate", *Find(s, "certificate", true), folder); });
    Keep([&] { m.signingKey = ReadFilePath(s, "key", *Find(s, "key", true), folder); });
    Keep([&] {
        // With min 0, an absent server passes CheckLength; server.node stays null and nothing is
        // set.
        Text server = ReadSizedText(s, "timestamp_server", false, 0, kMaxBuildPath,
                                    "handed to the signing tool like a path of the build machine");
        if (server.node) {
            const std::string& url = server.value;
            // rfind with position 0 tests only the prefix.
            const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
            // Addresses that hold a space or either quote are refused too.
            if (!web || url.find_first_of(" \"'") != std::string::npos) {
                Refuse(server.node,
                       "[signing] timestamp_server " + Show(url) + " is not an http:// or https:// address");
            }
            m.timestampServer = url;
        }
    });
}

// Reads [product] into m; the row indexes are checked once the rows are known.
void ReadProduct(const toml::table& root, const fs::path& manifestFolder, Manifest& m, Integer& mainFile,
                 Integer& launchFile) {
    const toml::node* node = root.get("product");
    if (!node) Refuse(0L, "has no [product] table");
    if (!node->is_table()) Refuse(node, "product must be a table ([product]), not " + std::string(TypeName(node->type())));
    Section s{*node->as_table(), "[product]"};
    CheckKeys(s, {"name", "folder", "window_title", "window_class", "main_file", "launch_file", "launch_parameters",
                  "obsolete_files", "version", "publisher", "unattended", "copyright", "setup_icon", "codepage"});

    // Each key is read on its own: a problem with one leaves the others to check.
    // The code page first: every name is read in it.
    Keep([&] {
        // The code page is read before any name, since SetNameRules at 497 takes it. The range
        // test precedes the int cast.
        if (const toml::node* codePage = Find(s, "codepage", false)) {
            RequireType(s, "codepage", *codePage, toml::node_type::integer);
            const int64_t number = codePage->as_integer()->get();
            if (number < 1 || number > 65535 || !IsKnownCodePage(int(number))) {
                std::string known;
                for (int page : kAnsiCodePages) known += (known.empty() ? "" : ", ") + std::to_string(page);
                Refuse(codePage, "[product] codepage " + std::to_string(number) +
                                     " is not a Windows ANSI code page that the build can convert names to (" + known +
                                     ")");
            }
            m.codePage = int(number);
        }
    });
    // If codepage was refused, m.codePage keeps its default here.
    SetNameRules({m.codePage, kShortestProposal, ""});

    Keep([&] {
        Text name = ReadSizedName(s, "name", true, 1, kMaxProductName, "setup's messages hold it");
        CheckSingleName(name.node, "[product] name", name.value);  // it names the Start-menu folder
        m.name = name.value;
    });

    const std::string inSixteen = "setup holds it in 16 characters";
    Keep([&] {
        // A name, or a vendor's folder and the product's below it.
        Text folder = ReadSizedName(s, "folder", true, 1, kMaxProductFolder,
                                    "it is proposed below " + std::string(kProposedRoot) + ", and names below it "
                                    "need the rest of a path");
        // Example: "Acme\\Tool" cuts at 4, and both names are checked. "\\Tool", "Acme\\" and
        // "A\\B\\C" are refused.
        const size_t cut = folder.value.find('\\');
        if (cut == std::string::npos) {
            CheckSingleName(folder.node, "[product] folder", folder.value);
        } else if (folder.value.find('\\', cut + 1) != std::string::npos || cut == 0 ||
                   cut + 1 == folder.value.size()) {
            Refuse(folder.node, "[product] folder " + Show(folder.value) +
                                    " must be a single name or two, as <Vendor>\\<Product>");
        } else {
            CheckSingleName(folder.node, "[product] folder", folder.value.substr(0, cut));
            CheckSingleName(folder.node, "[product] folder", folder.value.substr(cut + 1));
        }
        m.folder = folder.value;
        // The installed names are measured below the proposal.
        SetNameRules({m.codePage, kProposedRoot.size() + folder.ansi.size(), std::string(kProposedRoot) + folder.value});
    });
    Keep([&] { m.windowTitle = ReadSizedText(s, "window_title", true, 1, kMaxShortName, inSixteen).value; });
    Keep([&] { m.windowClass = ReadSizedText(s, "window_class", true, 1, kMaxShortName, inSixteen).value; });

    // Only read here; whether each names a row is checked later.
    Keep([&] { mainFile = ReadInteger(s, "main_file"); });
    Keep([&] { launchFile = ReadInteger(s, "launch_file"); });

    Keep([&] {
        m.launchParameters =
            ReadSizedText(s, "launch_parameters", false, 0, kMaxLaunchParameters, "setup holds them in 256 characters")
                .value;
    });

    Keep([&] {
        if (const toml::node* list = Find(s, "obsolete_files", false)) {
            RequireType(s, "obsolete_files", *list, toml::node_type::array);
            if (list->as_array()->size() > kMaxObsoleteFiles) {
                // The refusal points at the first entry past the limit.
                Refuse(list->as_array()->get(kMaxObsoleteFiles),
                       "[product] obsolete_files has " + std::to_string(list->as_array()->size()) +
                           " entries; at most " + std::to_string(kMaxObsoleteFiles) +
                           " fit (no more than a product can install)");
            }
            for (const toml::node& item : *list->as_array()) {
                // Each entry has its own Keep, so every bad entry is reported, not just the first.
                Keep([&] {
                    const std::string field = "[product] obsolete_files entry";
                    // The type is checked before as_string, which gives null for a non-string.
                    if (!item.is_string()) Refuse(&item, field + " must be a string, not " + TypeName(item.type()));
                    const std::string& text = item.as_string()->get();
                    CheckNoDevice(&item, field, text);
                    CheckName(&item, field, text);
                    CheckInstalledName(&item, field, text);
                    m.obsoleteFiles.push_back(text);
                });
            }
        }
    });

    // Both go into the Add/Remove Programs entry.
    Keep([&] {
        m.version = ReadSizedText(s, "version", false, 0, kMaxVersion, "setup holds it in 32 characters").value;
    });
    Keep([&] {
        m.publisher =
            ReadSizedName(s, "publisher", false, 0, kMaxRegistryText, "setup holds it in 256 characters").value;
    });

    // The vendor's identity in Setup.exe's resources.
    m.copyright = ReadCopyright(s);
    ReadSetupIcon(s, manifestFolder, m);

    // Opts into the command lines of deployment tools (Setup.exe /S, Uninst.exe /S).
    Keep([&] {
        // When absent, m.unattended keeps its default.
        if (const toml::node* unattended = Find(s, "unattended", false)) {
            RequireType(s, "unattended", *unattended, toml::node_type::boolean);
            m.unattended = unattended->as_boolean()->get();
        }
    });
}

}  // namespace wrenfield::manifest::detail
