// [[folder]] rows: every file below a folder that the row's patterns take,
// one payload row each, sorted by path.
#include "read.h"

#include <algorithm>

namespace wrenfield::manifest::detail {

namespace fs = std::filesystem;

namespace {

// A folder row's include or exclude patterns, each with its node for messages.
struct Pattern {
    std::string text;
    const toml::node* node;
    bool used = false;
};

std::vector<Pattern> ReadPatterns(const Section& s, std::string_view key, Seen& seen) {
    std::vector<Pattern> patterns;
    const toml::node* list = Find(s, key, false);
    if (!list) return patterns;
    RequireType(s, key, *list, toml::node_type::array);
    const std::string field = s.label + " " + std::string(key);
    if (list->as_array()->empty()) {
        Refuse(list, field + " is empty; leave it out to " + (key == "include" ? "take every file" : "exclude nothing"));
    }
    for (const toml::node& item : *list->as_array()) {
        if (!item.is_string()) Refuse(&item, field + " entry must be a string, not " + TypeName(item.type()));
        const std::string& text = item.as_string()->get();
        CheckPrintable(&item, field + " entry", text);
        CheckLength(&item, field + " entry", text, 1, kMaxPattern, "no longer than a path");
        if (++seen.patterns > kMaxPatterns) {
            Refuse(&item, field + " entry " + Show(text) + " is the manifest's pattern " +
                              std::to_string(seen.patterns) + "; at most " + std::to_string(kMaxPatterns) +
                              " fit (include and exclude entries of all [[folder]] rows together)");
        }
        if (text.find('\\') != std::string::npos) {
            Refuse(&item, field + " entry " + Show(text) + " holds '\\'; separate folders with '/'");
        }
        if (text.front() == '/') {
            Refuse(&item, field + " entry " + Show(text) + " starts with '/'; it is relative to the source folder");
        }
        patterns.push_back({text, &item});
    }
    return patterns;
}

// Marks and returns whether one of patterns matches path.
bool AnyMatches(std::vector<Pattern>& patterns, const std::string& path) {
    bool any = false;
    for (Pattern& p : patterns) {
        if (MatchesPattern(p.text, path)) any = p.used = true;
    }
    return any;
}

// What a folder row finds below its source, by '/'-separated relative path.
struct FolderEntry {
    std::string path;
    fs::path full;
    bool file;  // else a link or something other than a file or folder
};

// Lists the files below folder (prefix: their path so far), without following links.
void ListFolder(const toml::node* at, const std::string& field, const fs::path& folder, const std::string& prefix,
                std::vector<FolderEntry>& entries) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string path = prefix + it->path().filename().string();
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(status)) {
            ListFolder(at, field, it->path(), path + "/", entries);
        } else {
            entries.push_back({path, it->path(), fs::is_regular_file(status)});
        }
    }
    if (ec) Refuse(at, field + ": cannot list " + folder.string() + ": " + ec.message());
}

}  // namespace

// Reads one [[folder]] row: a payload row for each file it takes, in byte order of their paths.
std::vector<PayloadRow> ReadFolderRow(const toml::table& table, const fs::path& folder, Seen& seen) {
    Section s{table, "[[folder]]"};
    CheckKeys(s, {"source", "into", "include", "exclude"});

    Text source = ReadText(s, "source", true);
    const std::string field = "[[folder]] source " + Show(source.value);
    CheckLength(source.node, "[[folder]] source", source.value, 1, kMaxBuildPath,
                "a path of the build machine: PATH_MAX, 4096 bytes with its terminator");
    if (source.value.find('\\') != std::string::npos) Refuse(source.node, field + " holds '\\'; separate folders with '/'");
    if (fs::path(source.value).is_absolute()) Refuse(source.node, field + " must be relative to the manifest's folder");
    const fs::path base = (folder / source.value).lexically_normal();
    std::error_code ec;
    const fs::file_status status = fs::status(base, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        Refuse(source.node, field + " is not a folder (a single file takes a [[file]] row)");
    }
    if (!fs::is_directory(status)) Refuse(source.node, field + ": no such folder " + base.string());

    Text into = ReadText(s, "into", false);
    if (!into.value.empty()) {
        CheckInstalledName(into.node, "[[folder]] into", into.value);
        CheckLength(into.node, "[[folder]] into", into.value, 1, kMaxInstalledFolder,
                    "setup expands each file beside it, in a folder of at most " + std::to_string(kMaxTempNameFolder) +
                        " characters, the install folder's " + std::to_string(kMaxInstallFolder) + " included");
    }
    std::vector<Pattern> include = ReadPatterns(s, "include", seen);
    std::vector<Pattern> exclude = ReadPatterns(s, "exclude", seen);

    std::vector<FolderEntry> entries;
    ListFolder(source.node, field, base, "", entries);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.path < b.path; });

    const std::string line = std::to_string(LineOf(source.node));
    std::vector<PayloadRow> rows;
    bool anyFile = false;
    for (const FolderEntry& entry : entries) {
        anyFile |= entry.file;
        const bool included = entry.file && (include.empty() || AnyMatches(include, entry.path));
        if (AnyMatches(exclude, entry.path)) continue;
        // A link could reach outside the folder, or back up into it without end.
        if (!entry.file) {
            Refuse(source.node, field + " holds " + Show(entry.path) +
                                    ", a symbolic link or special file; a folder row takes only files and folders "
                                    "(exclude it, or put a copy of what it names there)");
        }
        if (!included) continue;

        const std::string file = "[[folder]] file " + Show(entry.path);
        CheckPrintable(source.node, "[[folder]] file", entry.path);
        if (entry.path.find('\\') != std::string::npos) {
            Refuse(source.node, file + " holds '\\', which Windows takes for a folder separator");
        }
        std::string name = entry.path;
        std::replace(name.begin(), name.end(), '/', '\\');
        if (!into.value.empty()) name = into.value + "\\" + name;
        CheckInstalledName(source.node, file + ": name", name);
        CheckInstalledFolder(source.node, file + ": name", name);
        ClaimName(source.node, file + ": name", name,
                  {true, "the [[folder]] row on line " + line + " (its file " + Show(entry.path) + ")"}, seen);
        PayloadRow row;
        row.source = entry.full.string();
        row.name = name;
        rows.push_back(row);
    }
    if (!anyFile) Refuse(source.node, field + " holds no files");
    for (const std::vector<Pattern>* patterns : {&include, &exclude}) {
        for (const Pattern& p : *patterns) {
            if (!p.used) {
                Refuse(p.node, "[[folder]] " + std::string(patterns == &include ? "include" : "exclude") + " entry " +
                                   Show(p.text) + " matches nothing below " + Show(source.value));
            }
        }
    }
    if (rows.empty()) Refuse(source.node, field + ": include and exclude leave no file to install");
    return rows;
}

}  // namespace wrenfield::manifest::detail

namespace wrenfield::manifest {

bool MatchesPattern(std::string_view pattern, std::string_view path) {
    // match[i][j]: whether pattern from i matches path from j, filled from the ends;
    // a table rather than backtracking, which takes exponential time on many stars.
    const size_t width = path.size() + 1;
    std::vector<char> match((pattern.size() + 1) * width, 0);
    const auto at = [&](size_t i, size_t j) -> char& { return match[i * width + j]; };
    at(pattern.size(), path.size()) = 1;
    for (size_t i = pattern.size(); i-- > 0;) {
        const bool doubleStar = pattern[i] == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*';
        const bool afterDouble = i > 0 && pattern[i - 1] == '*' && pattern[i] == '*';
        for (size_t j = path.size() + 1; j-- > 0;) {
            const bool more = j < path.size();
            char& m = at(i, j);
            if (doubleStar) {
                // "**/" also matches no folder at all; "**" otherwise any run, '/' included.
                const size_t rest = i + 2;
                m = at(rest, j) || (more && at(i, j + 1));
                if (!m && rest < pattern.size() && pattern[rest] == '/' && (j == 0 || path[j - 1] == '/')) {
                    m = at(rest + 1, j);
                }
            } else if (afterDouble) {
                m = 0;  // reached only through the first star of the pair
            } else if (pattern[i] == '*') {
                m = at(i + 1, j) || (more && path[j] != '/' && at(i, j + 1));
            } else if (pattern[i] == '?') {
                m = more && path[j] != '/' && at(i + 1, j + 1);
            } else {
                m = more && path[j] == pattern[i] && at(i + 1, j + 1);
            }
        }
    }
    return at(0, 0);
}

std::string Problem::Message() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    if (line > 0 && column > 0) out += ":" + std::to_string(column);
    return out + ": " + reason;
}

}  // namespace wrenfield::manifest
