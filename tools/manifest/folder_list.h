// What a [[folder]] row finds below its source, and how it treats links.
#pragma once

#include <toml++/toml.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wrenfield::manifest::detail {

// A folder row's links = "refuse" (the default), "skip" or "follow".
enum class LinkRule { Refuse, Skip, Follow };

struct FolderEntry {
    enum Kind {
        File,     // a file, or a link followed to one
        Link,     // a link, not followed
        Special,  // neither file, folder nor link: a pipe, a device, a socket
        Broken,   // a link that cannot be followed: why says so
    };
    std::string path;  // '/'-separated, relative to the row's source
    std::filesystem::path full;
    Kind kind;
    std::string why;
};

// Lists what lies below base, folders walked into (and, with Follow, links to
// them); a folder that cannot be listed is noted against at, which field names.
void ListFolder(const std::filesystem::path& base, LinkRule links, const toml::node* at, const std::string& field,
                std::vector<FolderEntry>& entries);

}  // namespace wrenfield::manifest::detail
