// [[folder]] rows: every file below a folder that the row's patterns take,
// one payload row each, sorted by path.
#include <algorithm>

#include "folder_list.h"
#include "patterns.h"
#include "read.h"

namespace wrenfield::manifest::detail {

namespace fs = std::filesystem;

namespace {

// A folder row's include or exclude entries, compiled, with their nodes for messages.
struct Patterns {
    // texts, nodes and used share set's indexes, since an entry is added to all of them or to
    // none; Match sets used[i] when pattern i takes a path.
    PatternSet set;
    std::vector<std::string> texts;
    std::vector<const toml::node*> nodes;
    std::vector<char> used;
};

void ReadPatterns(const Section& s, std::string_view key, Seen& seen, Patterns& patterns) {
    // The list is optional; when it is absent, patterns stay empty, which means take every file or
    // exclude nothing.
    const toml::node* list = Find(s, key, false);
    if (!list) return;
    RequireType(s, key, *list, toml::node_type::array);
    const std::string field = s.label + " " + std::string(key);
    // An empty list is refused rather than read as matching nothing.
    if (list->as_array()->empty()) {
        Refuse(list, field + " is empty; leave it out to " + (key == "include" ? "take every file" : "exclude nothing"));
    }
    for (const toml::node& item : *list->as_array()) {
        // Each entry is read in its own Keep, so a refused entry leaves the ones after it to be
        // checked.
        Keep([&] {
            if (!item.is_string()) Refuse(&item, field + " entry must be a string, not " + TypeName(item.type()));
            const std::string& text = item.as_string()->get();
            CheckPrintable(&item, field + " entry", text);
            CheckLength(&item, field + " entry", text, 1, kMaxPattern, "no longer than a path");
            // Past the limit, the first entry says so; the rest are left unread.
            if (++seen.patterns > kMaxPatterns) {
                if (seen.patterns > kMaxPatterns + 1) return;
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
            patterns.set.Add(text);
            patterns.texts.push_back(text);
            patterns.nodes.push_back(&item);
        });
    }
    // Sized only after every entry has been read, so it matches texts, refused entries included in
    // neither.
    patterns.used.assign(patterns.texts.size(), 0);
}

LinkRule ReadLinks(const Section& s) {
    Text links = ReadText(s, "links", false);
    // A missing links key and "refuse" both give the default.
    if (!links.node || links.value == "refuse") return LinkRule::Refuse;
    if (links.value == "skip") return LinkRule::Skip;
    if (links.value == "follow") return LinkRule::Follow;
    Refuse(links.node, "[[folder]] links " + Show(links.value) + " is not one of \"refuse\", \"skip\", \"follow\"");
}

}  // namespace

// Reads one [[folder]] row: a payload row for each file it takes, in byte order of their paths.
std::vector<PayloadRow> ReadFolderRow(const toml::table& table, const fs::path& folder, Seen& seen) {
    // Later compared with Noted() to tell whether any problem was noted while this row was read.
    const size_t before = Noted();
    Section s{table, "[[folder]]"};
    CheckKeys(s, {"source", "into", "include", "exclude", "links"});

    // Without its source the row means nothing more.
    Text source = ReadText(s, "source", true);
    const std::string field = "[[folder]] source " + Show(source.value);
    CheckLength(source.node, "[[folder]] source", source.value, 1, kMaxBuildPath,
                "a path of the build machine: PATH_MAX, 4096 bytes with its terminator");
    if (source.value.find('\\') != std::string::npos) Refuse(source.node, field + " holds '\\'; separate folders with '/'");
    if (fs::path(source.value).is_absolute()) Refuse(source.node, field + " must be relative to the manifest's folder");
    // The source is joined to the manifest's folder and normalized, so "a/../b" is looked up as
    // "b".
    const fs::path base = (folder / source.value).lexically_normal();
    std::error_code ec;
    // With ec, a failed status reads as not found, which the second check reports as no such
    // folder.
    const fs::file_status status = fs::status(base, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        Refuse(source.node, field + " is not a folder (a single file takes a [[file]] row)");
    }
    if (!fs::is_directory(status)) Refuse(source.node, field + ": no such folder " + base.string());

    // The files' names are made with into: without it they are not checked.
    std::string into;
    // intoRead is false when into was refused; the folder is still walked so that its other
    // problems are reported, but no rows are made.
    const bool intoRead = Keep([&] {
        if (const toml::node* raw = s.table.get("into"); raw && raw->is_string()) {
            // The device check runs on the raw UTF-8 text, before ReadName gives the converted
            // form.
            CheckNoDevice(raw, "[[folder]] into", raw->as_string()->get());
        }
        Text text = ReadName(s, "into", false);
        if (!text.value.empty()) {
            CheckInstalledName(text.node, "[[folder]] into", text.value);
            // The length is checked on the ANSI bytes, the form the installed programs see.
            CheckLength(text.node, "[[folder]] into", text.ansi, 1, MaxInstalledFolder(),
                        "setup expands each file beside it, in a folder of at most " +
                            std::to_string(kMaxTempNameFolder) + " characters, the proposed install folder " +
                            Proposal() + " and two backslashes included");
        }
        into = text.value;
    });
    // A rule that cannot be read skips links: refusing each would bury the one problem.
    LinkRule links = LinkRule::Skip;
    Keep([&] { links = ReadLinks(s); });
    // Which files the row takes is known only when every pattern could be read.
    const size_t beforePatterns = Noted();
    Patterns include, exclude;
    Keep([&] { ReadPatterns(s, "include", seen, include); });
    Keep([&] { ReadPatterns(s, "exclude", seen, exclude); });
    // True only when neither list added a note, meaning every pattern was read.
    const bool patternsRead = Noted() == beforePatterns;

    std::vector<FolderEntry> entries;
    ListFolder(base, links, source.node, field, entries);
    // Compares bytes, so "a.txt" (0x2E) sorts before "a/b" (0x2F).
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.path < b.path; });

    const long at = LineOf(source.node);
    const std::string line = std::to_string(at);
    std::vector<PayloadRow> rows;
    bool anyFile = false;
    for (const FolderEntry& entry : entries) {
        const bool file = entry.kind == FolderEntry::File;
        // Counts files before any pattern applies, so "holds no files" means the folder itself has
        // none.
        anyFile |= file;
        // Evaluated before the exclude test, so an include pattern that takes only excluded files
        // is still marked used and is not reported; non-files never reach Match.
        const bool included = file && (include.texts.empty() || include.set.Match(entry.path, include.used));
        // Exclude is tried on every kind of entry, so excluding a link or special file also
        // silences the complaint about it below.
        if (!exclude.texts.empty() && exclude.set.Match(entry.path, exclude.used)) continue;
        // While patterns are unreadable, no entry is judged, since a missing pattern might have
        // excluded it.
        if (!patternsRead || (entry.kind == FolderEntry::Link && links == LinkRule::Skip)) continue;
        // A link could reach outside the folder, or back up into it without end.
        if (entry.kind == FolderEntry::Link || entry.kind == FolderEntry::Special) {
            Note({at, field + " holds " + Show(entry.path) +
                          ", a symbolic link or special file; a folder row takes only files and folders "
                          "(exclude it, or put a copy of what it names there)"});
            continue;
        }
        if (entry.kind == FolderEntry::Broken) {
            Note({at, field + " holds " + Show(entry.path) + ", " + entry.why});
            continue;
        }
        if (!included || !intoRead) continue;

        Keep([&] {
            const std::string file = "[[folder]] file " + Show(entry.path);
            std::string name = entry.path;
            // For example "docs/a.txt" with into "App" becomes "App\docs\a.txt".
            std::replace(name.begin(), name.end(), '/', '\\');
            if (!into.empty()) name = into + "\\" + name;
            CheckNoDevice(source.node, file + ": name", name);
            CheckName(source.node, "[[folder]] file", entry.path);
            // A build machine's file name may hold '\\', which Windows would split into folders.
            if (entry.path.find('\\') != std::string::npos) {
                Refuse(source.node, file + " holds '\\', which Windows takes for a folder separator");
            }
            CheckInstalledName(source.node, file + ": name", name);
            CheckInstalledFolder(source.node, file + ": name", name);
            // The claim carries this row's line and the file, so a name that another row also
            // installs is reported against both.
            ClaimName(source.node, file + ": name", name,
                      {true, "the [[folder]] row on line " + line + " (its file " + Show(entry.path) + ")"}, seen);
            PayloadRow row;
            // For a followed link this is the path through the link, as the walk found it.
            row.source = entry.full.string();
            row.name = name;
            rows.push_back(row);
        });
    }
    if (!anyFile) Refuse(source.node, field + " holds no files");
    for (const Patterns* patterns : {&include, &exclude}) {
        for (size_t i = 0; i < patterns->texts.size(); ++i) {
            if (patterns->used[i]) continue;
            Note({LineOf(patterns->nodes[i]), "[[folder]] " + std::string(patterns == &include ? "include" : "exclude") +
                                                  " entry " + Show(patterns->texts[i]) + " matches nothing below " +
                                                  Show(source.value)});
        }
    }
    // When nothing was noted, patterns alone left no file; when something was noted, that note
    // already explains the empty result.
    if (rows.empty() && Noted() == before) {
        Refuse(source.node, field + ": include and exclude leave no file to install");
    }
    return rows;
}

}  // namespace wrenfield::manifest::detail
