// The walk of a [[folder]] row's source. A link is followed only when the row
// asks for it; then each folder on the way down is known by its device and
// inode, and a link back to one of them is a loop, reported instead of walked.
#include "folder_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "read.h"

namespace wrenfield::manifest::detail {

namespace fs = std::filesystem;

namespace {

struct Walk {
    LinkRule links;
    const toml::node* at;
    const std::string& field;
    std::vector<FolderEntry>& entries;
    std::vector<std::pair<dev_t, ino_t>> down;  // the folders from the source to the one listed
    size_t listed = 0;
};

void List(Walk& w, const fs::path& folder, const std::string& prefix);

// Lists folder, whose stat is st, as one more step down.
void Descend(Walk& w, const fs::path& folder, const struct stat& st, const std::string& prefix) {
    w.down.emplace_back(st.st_dev, st.st_ino);
    List(w, folder, prefix);
    w.down.pop_back();
}

// Returns a link's target as it is written, quoted for a message.
std::string Target(const fs::path& link) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    return ec ? "(unreadable)" : Show(target.string());
}

// Follows the link at full: a file it names is listed, a folder walked.
void Follow(Walk& w, const fs::path& full, const std::string& path) {
    const auto broken = [&](std::string why) {
        w.entries.push_back({path, full, FolderEntry::Broken, std::move(why)});
    };
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return broken("a link to " + Target(full) + ", which does not exist");
        if (error == ELOOP) return broken("a link to " + Target(full) + " that leads round a loop of links");
        return broken("a link to " + Target(full) + " that cannot be reached: " + std::strerror(error));
    }
    if (S_ISDIR(st.st_mode)) {
        for (const auto& [dev, ino] : w.down) {
            if (dev == st.st_dev && ino == st.st_ino) {
                return broken("a link to " + Target(full) +
                              ", a folder that holds the link: following it would never end");
            }
        }
        return Descend(w, full, st, path + "/");
    }
    if (!S_ISREG(st.st_mode)) return broken("a link to " + Target(full) + ", which is neither a file nor a folder");
    const int fd = ::open(full.c_str(), O_RDONLY | O_NOCTTY);
    if (fd < 0) return broken("a link to " + Target(full) + " that cannot be read: " + std::strerror(errno));
    ::close(fd);
    w.entries.push_back({path, full, FolderEntry::File, ""});
}

void List(Walk& w, const fs::path& folder, const std::string& prefix) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Links followed to folders held elsewhere may multiply a tree; never without end.
        if (++w.listed > kMaxFolderEntries) {
            Refuse(w.at, w.field + " holds more than " + std::to_string(kMaxFolderEntries) +
                             " files and folders, links followed included; a payload takes at most " +
                             std::to_string(kMaxPayloadRows) + " files");
        }
        const std::string path = prefix + it->path().filename().string();
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_symlink(status) && w.links == LinkRule::Follow) {
            Follow(w, it->path(), path);
        } else if (fs::is_directory(status)) {
            struct stat st;
            if (::lstat(it->path().c_str(), &st) != 0) {
                ec.assign(errno, std::generic_category());
                break;
            }
            Descend(w, it->path(), st, path + "/");
        } else if (fs::is_regular_file(status)) {
            w.entries.push_back({path, it->path(), FolderEntry::File, ""});
        } else {
            w.entries.push_back({path, it->path(), fs::is_symlink(status) ? FolderEntry::Link : FolderEntry::Special, ""});
        }
    }
    if (ec) Note({LineOf(w.at), w.field + ": cannot list " + folder.string() + ": " + ec.message()});
}

}  // namespace

void ListFolder(const fs::path& base, LinkRule links, const toml::node* at, const std::string& field,
                std::vector<FolderEntry>& entries) {
    Walk w{links, at, field, entries, {}, 0};
    struct stat st;
    if (::stat(base.c_str(), &st) != 0) {
        Refuse(at, field + ": cannot list " + base.string() + ": " + std::strerror(errno));
    }
    Descend(w, base, st, "");
}

}  // namespace wrenfield::manifest::detail
