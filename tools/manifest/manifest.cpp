// Reading and validating product manifests. Every problem found is
// reported with the line of the node it is about; nothing is guessed or
// cut to fit.
#include "manifest.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "codepage.h"
#include "read.h"

namespace wrenfield::manifest {
namespace {

namespace fs = std::filesystem;
using namespace detail;

void Validate(const toml::table& root, const fs::path& folder, Manifest& m) {
    Section top{root, "the manifest"};
    CheckKeys(top, {"product", "file", "folder", "registry", "signing"});
    SetNameRules({});

    Integer mainFile, launchFile;
    Keep([&] { ReadProduct(root, folder, m, mainFile, launchFile); });

    // [[file]] and [[folder]] rows are two arrays to the parser: their payload keeps the manifest's order.
    struct Row {
        const toml::table* table;
        bool folder;
    };
    std::vector<Row> order;
    const bool fileRowsRead = Keep([&] {
        for (const toml::table* table : ReadRows(root, "file")) order.push_back({table, false});
    });
    Keep([&] {
        for (const toml::table* table : ReadRows(root, "folder", false)) order.push_back({table, true});
    });
    std::stable_sort(order.begin(), order.end(), [](const Row& a, const Row& b) {
        const toml::source_position pa = a.table->source().begin, pb = b.table->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    Seen seen;
    std::vector<int> fileRows;  // the payload index of each [[file]] row, refused ones included
    std::vector<long> lines;    // the line of each payload row
    bool tooMany = false;
    for (const Row& row : order) {
        if (row.folder) {
            Keep([&] {
                for (PayloadRow& file : ReadFolderRow(*row.table, folder, seen)) m.files.push_back(std::move(file));
            });
        } else {
            fileRows.push_back(int(m.files.size()));
            m.files.push_back(ReadPayloadRow(*row.table, folder, m, seen));
        }
        lines.resize(m.files.size(), LineOf(row.table));
        if (!tooMany && m.files.size() > kMaxPayloadRows) {
            tooMany = true;
            Note({LineOf(row.table), "the payload has more than " + std::to_string(kMaxPayloadRows) + " files with " +
                                         Show(m.files[kMaxPayloadRows].name) +
                                         ": each takes a resource id of its own, 1..65535 less the programs' own "
                                         "1, 117, 287, 288, 292"});
        }
    }
    CheckPayloadSizes(m.files, lines);
    // Rows without an id take the lowest free ones in payload order, so that rows added
    // at the end leave the earlier ones' ids as they were.
    uint32_t next = 1;
    for (size_t i = 0; i < m.files.size() && !tooMany; ++i) {
        if (m.files[i].id) continue;
        while (next <= kMaxResourceId &&
               (seen.ids.count(uint16_t(next)) ||
                std::find(std::begin(kReservedIds), std::end(kReservedIds), next) != std::end(kReservedIds))) {
            ++next;
        }
        if (next > kMaxResourceId) {
            Note({lines[i], "the payload has more files than there are free resource ids (1.." +
                                std::to_string(kMaxResourceId) + ", less the programs' own)"});
            break;
        }
        m.files[i].id = uint16_t(next++);
    }

    std::vector<const toml::table*> registry;
    bool registryWhole = Keep([&] { registry = ReadRows(root, "registry"); });
    if (registry.size() > kMaxRegistryRows) {
        Note({LineOf(registry[kMaxRegistryRows]),
              "[[registry]] has more than " + std::to_string(kMaxRegistryRows) +
                  " rows: setup logs each for the uninstaller, and the log stays within " +
                  std::to_string(kMaxLogSize >> 10) + " KiB"});
    }
    for (const toml::table* table : registry) {
        RegistryRow row;
        registryWhole &= ReadRegistryRow(*table, row);
        m.registry.push_back(row);
    }

    // The row indexes mean nothing when the rows or the indexes could not be read.
    const int64_t rows = int64_t(fileRows.size());
    const std::string range = "0.." + std::to_string(rows - 1);
    if (fileRowsRead && mainFile.node) {
        if (mainFile.value < 0 || mainFile.value >= rows) {
            Note({LineOf(mainFile.node), "[product] main_file " + std::to_string(mainFile.value) +
                                             " is not a [[file]] row (" + range + ")"});
        } else {
            m.mainFile = fileRows[size_t(mainFile.value)];
        }
    }
    if (fileRowsRead && launchFile.node) {
        if (launchFile.value < -1 || launchFile.value >= rows) {
            Note({LineOf(launchFile.node), "[product] launch_file " + std::to_string(launchFile.value) +
                                               " is neither -1 nor a [[file]] row (" + range + ")"});
        } else {
            m.launchFile = launchFile.value < 0 ? -1 : fileRows[size_t(launchFile.value)];
        }
    }

    // Setup deletes obsolete files; one that it also installs would be a contradiction.
    if (const toml::array* obsolete = root["product"]["obsolete_files"].as_array()) {
        for (const toml::node& item : *obsolete) {
            if (!item.is_string()) continue;
            const std::string& name = item.as_string()->get();
            const auto claim = seen.names.find(Upper(name));
            if (claim == seen.names.end()) continue;
            Note({LineOf(&item), "[product] obsolete_files entry " + Show(name) + " is also installed by " +
                                     (claim->second.byFolder ? claim->second.by : "a [[file]] row")});
        }
    }

    // Without the product's name, or with a registry row unread, the row sought is unknown.
    if (!m.name.empty() && registryWhole) Keep([&] { CheckUninstallRow(m, registry); });
    // Whose a row names is known once the name, the publisher and the main file are read.
    if (!m.name.empty()) Keep([&] { CheckRegistryOwnership(m, registry); });
    ReadSigning(root, folder, m);

    // Setup refuses an install folder under which a name would not fit; each
    // name fits under the proposal (CheckInstalledName).
    const auto limitBy = [&](const std::string& name) {
        const std::string ansi = InCodePage(m, name);
        m.installFolderLimit = std::min(m.installFolderLimit, InstallFolderLimitFor(ansi.size(), ansi.rfind('\\')));
    };
    for (const PayloadRow& row : m.files) limitBy(row.name);
    for (const std::string& name : m.obsoleteFiles) limitBy(name);
}

// Returns the problems as the command line reports them, each once.
std::vector<Problem> Problems(const std::string& file, const std::vector<Refusal>& found) {
    std::vector<Problem> problems;
    std::set<std::pair<long, std::string_view>> seen;
    for (const Refusal& r : found) {
        if (seen.emplace(r.line, r.reason).second) problems.push_back(Problem{file, r.line, 0, r.reason});
    }
    return problems;
}

}  // namespace

std::string InCodePage(const Manifest& manifest, std::string_view text) {
    if (manifest.codePage == 0) return std::string(text);
    return ToCodePage(manifest.codePage, text).bytes;
}

std::string Problem::Message() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    if (line > 0 && column > 0) out += ":" + std::to_string(column);
    return out + ": " + reason;
}

bool Parse(std::string_view text, const fs::path& path, Manifest& manifest, std::vector<Problem>& problems) {
    problems.clear();
    Problem problem{path.string(), 0, 0, ""};
    const fs::path full = fs::absolute(path).lexically_normal();
    Manifest m;
    m.fileName = full.filename().string();
    m.productKey = full.parent_path().filename().string();
    TextPosition at;
    if (std::string reason = ScreenForParser(text, at); !reason.empty()) {
        problem.line = at.line;
        problem.column = at.column;
        problem.reason = reason;
        problems.push_back(problem);
        return false;
    }
    std::vector<Refusal> found;
    try {
        toml::table root = toml::parse(text, path.string());
        Collector collect(found);
        Keep([&] { Validate(root, full.parent_path(), m); });
    } catch (const toml::parse_error& e) {
        // Text that is not TOML leaves nothing else to check.
        problem.line = long(e.source().begin.line);
        problem.column = long(e.source().begin.column);
        problem.reason = "not valid TOML: " + std::string(e.description());
        problems.push_back(problem);
        return false;
    }
    problems = Problems(path.string(), found);
    if (!problems.empty()) return false;
    manifest = std::move(m);
    return true;
}

bool Load(const fs::path& path, Manifest& manifest, std::vector<Problem>& problems) {
    problems.clear();
    Problem problem{path.string(), 0, 0, ""};
    const auto refuse = [&](std::string reason) {
        problem.reason = std::move(reason);
        problems.push_back(problem);
        return false;
    };
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) return refuse("is a folder, not a manifest file");
    // A device or a pipe could feed the reader without end.
    if (fs::exists(status) && !fs::is_regular_file(status)) return refuse("is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(std::string("cannot open: ") + std::strerror(errno));
    // Sized by the file, and read one byte past the limit (should it grow meanwhile), never more.
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return refuse("cannot read: " + ec.message());
    std::string text;
    if (size <= kMaxManifestSize) {
        text.resize(size_t(size) + 1);
        in.read(text.data(), std::streamsize(text.size()));
        if (in.bad()) return refuse(std::string("cannot read: ") + std::strerror(errno));
        text.resize(size_t(in.gcount()));
    }
    if (size > kMaxManifestSize || text.size() > kMaxManifestSize) {
        return refuse("is larger than " + std::to_string(kMaxManifestSize) + " bytes (" +
                      std::to_string(kMaxManifestSize >> 20) +
                      " MiB), more than a manifest within every other limit takes, each row and text at its longest");
    }
    return Parse(text, path, manifest, problems);
}

bool Parse(std::string_view text, const fs::path& path, Manifest& manifest, Problem& problem) {
    std::vector<Problem> problems;
    const bool ok = Parse(text, path, manifest, problems);
    problem = ok ? Problem{path.string(), 0, 0, ""} : problems.front();
    return ok;
}

bool Load(const fs::path& path, Manifest& manifest, Problem& problem) {
    std::vector<Problem> problems;
    const bool ok = Load(path, manifest, problems);
    problem = ok ? Problem{path.string(), 0, 0, ""} : problems.front();
    return ok;
}

}  // namespace wrenfield::manifest
