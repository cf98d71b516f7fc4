// [[registry]] rows, and the Add/Remove Programs row that every manifest needs.
#include "read.h"

#include <algorithm>
#include <iterator>

#include "registry_guard.h"

namespace wrenfield::manifest::detail {

// Reads one [[registry]] row into row, as far as it can be read; returns whether all of it was read.
bool ReadRegistryRow(const toml::table& table, RegistryRow& row) {
    const size_t before = Noted();
    Section s{table, "[[registry]]"};
    CheckKeys(s, {"root", "key", "value"});

    int root = -1;
    Keep([&] {
        Text text = ReadText(s, "root", true);
        const auto known = std::find(std::begin(kRegistryRoots), std::end(kRegistryRoots), text.value);
        if (known == std::end(kRegistryRoots)) {
            Refuse(text.node, "[[registry]] root " + Show(text.value) +
                                  " is not one of HKCR, HKCU, HKLM, HKU, HKPD, HKCC, HDD (written exactly so)");
        }
        row.root = text.value;
        root = int(known - std::begin(kRegistryRoots));
    });

    const toml::node* keyNode = nullptr;
    Keep([&] {
        // Keys and values may hold the product's name, in its code page.
        Text key = ReadName(s, "key", true);
        CheckRegistryKey(key.node, "[[registry]] key", key.value);
        row.key = key.value;
        keyNode = key.node;
    });

    const bool valueRead = Keep([&] {
        Text value = ReadName(s, "value", false);
        CheckLength(value.node, "[[registry]] value", value.ansi, 0, kMaxRegistryText,
                    "the programs hold it in 256 characters");
        row.value = value.value;
    });

    const bool read = Noted() == before;
    // The uninstaller skips such a row; a build that names one is a mistake.
    if (root >= 0 && keyNode && valueRead && row.value.empty() && IsSharedKey(root, row.key.c_str())) {
        Note({LineOf(keyNode), "[[registry]] key " + Show(row.key) + " under " + row.root +
                                   " is shared with Windows or other programs: the uninstaller never removes it "
                                   "with all its sub-keys (name the product's own key, or one value with 'value')"});
    }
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

}  // namespace wrenfield::manifest::detail
