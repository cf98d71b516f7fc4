// [[registry]] rows, and the Add/Remove Programs row that every manifest needs.
#include "read.h"

#include <algorithm>
#include <iterator>

#include "registry_guard.h"

namespace wrenfield::manifest::detail {

// Reads one [[registry]] row.
RegistryRow ReadRegistryRow(const toml::table& table) {
    Section s{table, "[[registry]]"};
    CheckKeys(s, {"root", "key", "value"});
    RegistryRow row;

    Text root = ReadText(s, "root", true);
    const auto known = std::find(std::begin(kRegistryRoots), std::end(kRegistryRoots), root.value);
    if (known == std::end(kRegistryRoots)) {
        Refuse(root.node, "[[registry]] root " + Show(root.value) +
                              " is not one of HKCR, HKCU, HKLM, HKU, HKPD, HKCC, HDD (written exactly so)");
    }
    row.root = root.value;

    Text key = ReadText(s, "key", true);
    CheckRegistryKey(key.node, "[[registry]] key", key.value);
    row.key = key.value;

    Text value = ReadText(s, "value", false);
    CheckLength(value.node, "[[registry]] value", value.value, 0, kMaxRegistryText,
                "the programs hold it in 256 characters");
    row.value = value.value;

    // The uninstaller skips such a row; a build that names one is a mistake.
    if (row.value.empty() && IsSharedKey(int(known - std::begin(kRegistryRoots)), row.key.c_str())) {
        Refuse(key.node, "[[registry]] key " + Show(row.key) + " under " + row.root +
                             " is shared with Windows or other programs: the uninstaller never removes it with "
                             "all its sub-keys (name the product's own key, or one value with 'value')");
    }
    return row;
}

// Refuses a manifest whose registry table lacks the key setup registers the uninstaller under:
// without that row the uninstaller would leave the Add/Remove Programs entry behind.
void CheckUninstallRow(const Manifest& m, const std::vector<const toml::table*>& tables) {
    const std::string key = std::string(kUninstallKeyPrefix) + m.name;
    const toml::node* withValue = nullptr;
    for (size_t i = 0; i < m.registry.size(); ++i) {
        const RegistryRow& row = m.registry[i];
        if (row.root != "HKLM" || !SameIgnoringCase(row.key, key)) continue;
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

}  // namespace wrenfield::manifest::detail
