// [[registry]] rows, and the Add/Remove Programs row that every manifest needs.
#include "read.h"

#include <algorithm>
#include <iterator>

#include "registry_ownership.h"

namespace wrenfield::manifest::detail {

// Reads one [[registry]] row into row, as far as it can be read; returns whether all of it was read.
bool ReadRegistryRow(const toml::table& table, RegistryRow& row) {
    const size_t before = Noted();
    Section s{table, "[[registry]]"};
    CheckKeys(s, {"root", "key", "value"});

    Keep([&] {
        Text text = ReadText(s, "root", true);
        const auto known = std::find(std::begin(kRegistryRoots), std::end(kRegistryRoots), text.value);
        if (known == std::end(kRegistryRoots)) {
            Refuse(text.node, "[[registry]] root " + Show(text.value) +
                                  " is not one of HKCR, HKCU, HKLM, HKU, HKPD, HKCC, HDD (written exactly so)");
        }
        row.root = text.value;
    });

    Keep([&] {
        // Keys and values may hold the product's name, in its code page.
        Text key = ReadName(s, "key", true);
        CheckRegistryKey(key.node, "[[registry]] key", key.value);
        row.key = key.value;
    });

    Keep([&] {
        Text value = ReadName(s, "value", false);
        CheckLength(value.node, "[[registry]] value", value.ansi, 0, kMaxRegistryText,
                    "the programs hold it in 256 characters");
        row.value = value.value;
    });

    const bool read = Noted() == before;
    return read;
}

// Refuses a manifest whose registry table lacks the key setup registers the uninstaller under:
// without that row the uninstaller would leave the Add/Remove Programs entry behind.
void CheckUninstallRow(const Manifest& m, const std::vector<const toml::table*>& tables) {
    const std::string key = std::string(kUninstallKeyPrefix) + m.name;
    const toml::node* withValue = nullptr;
    for (size_t i = 0; i < m.registry.size(); ++i) {
        const RegistryRow& row = m.registry[i];
        // The registry ignores case beyond ASCII too.
        if (row.root != "HKLM" || Upper(row.key) != Upper(key)) continue;
        if (row.value.empty()) return;
        if (!withValue) withValue = tables[i]->get("value");
    }
    if (withValue) {
        Refuse(withValue, "[[registry]] row of the Add/Remove Programs key must have no value: the uninstaller "
                          "removes the whole key");
    }
    Refuse(0L, "[[registry]] lacks the Add/Remove Programs row that setup writes: root = \"HKLM\", key = '" + key +
                   "', no value");
}

// Refuses each row that does not name, by its place, something of the product's own
// (package/registry_ownership.h): the uninstaller skips such a row whatever the log says.
void CheckRegistryOwnership(const Manifest& m, const std::vector<const toml::table*>& tables) {
    const std::string name = InCodePage(m, m.name);
    const std::string publisher = InCodePage(m, m.publisher);
    const std::string mainFile =
        m.mainFile >= 0 && size_t(m.mainFile) < m.files.size() ? InCodePage(m, m.files[size_t(m.mainFile)].name) : "";
    const ProductNames names{name.c_str(), publisher.c_str(), mainFile.c_str()};
    for (size_t i = 0; i < m.registry.size() && i < tables.size(); ++i) {
        const RegistryRow& row = m.registry[i];
        const auto known = std::find(std::begin(kRegistryRoots), std::end(kRegistryRoots), row.root);
        if (known == std::end(kRegistryRoots) || row.key.empty()) continue;
        // The Add/Remove Programs row in another case beyond ASCII, which CheckUninstallRow takes.
        if (row.root == "HKLM" && row.value.empty() && Upper(row.key) == Upper(std::string(kUninstallKeyPrefix) + m.name))
            continue;
        const std::string key = InCodePage(m, row.key);
        const std::string value = InCodePage(m, row.value);
        if (IsProductsOwnRow(int(known - std::begin(kRegistryRoots)), key.c_str(), value.c_str(), names)) continue;
        const std::string what = row.value.empty() ? "key " + Show(row.key) : "value " + Show(row.value) + " of key " + Show(row.key);
        const std::string publisherKey = m.publisher.empty() ? "" : " or Software\\" + m.publisher + "\\" + m.name;
        Note({LineOf(tables[i]->get("key")),
              "[[registry]] " + what + " under " + row.root + " is not " + m.name +
                  "'s own: the uninstaller removes only a key at or below Software\\" + m.name + publisherKey +
                  " (HKLM or HKCU), a value named as the product or its main file on ...\\CurrentVersion\\Run or "
                  "RunOnce, a class " + m.name + ".<name> and the product's Add/Remove Programs key. What setup "
                  "must write into shared keys (a value, a file type, PATH) is never a removal row"});
    }
}

}  // namespace wrenfield::manifest::detail
