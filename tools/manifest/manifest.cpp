// Reading and validating product manifests. The first problem found is
// reported with the line of the node it is about; nothing is guessed or
// cut to fit.
#include "manifest.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "read.h"

namespace wrenfield::manifest {
namespace {

namespace fs = std::filesystem;
using namespace detail;

void Validate(const toml::table& root, const fs::path& folder, Manifest& m) {
    Section top{root, "the manifest"};
    CheckKeys(top, {"product", "file", "folder", "registry", "signing"});

    Integer mainFile, launchFile;
    ReadProduct(root, folder, m, mainFile, launchFile);

    // [[file]] and [[folder]] rows are two arrays to the parser: their payload keeps the manifest's order.
    struct Row {
        const toml::table* table;
        bool folder;
    };
    std::vector<Row> order;
    for (const toml::table* table : ReadRows(root, "file")) order.push_back({table, false});
    for (const toml::table* table : ReadRows(root, "folder", false)) order.push_back({table, true});
    std::stable_sort(order.begin(), order.end(), [](const Row& a, const Row& b) {
        const toml::source_position pa = a.table->source().begin, pb = b.table->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    Seen seen;
    std::vector<int> fileRows;  // the payload index of each [[file]] row
    std::vector<long> lines;    // the line of each payload row
    for (const Row& row : order) {
        if (row.folder) {
            for (PayloadRow& file : ReadFolderRow(*row.table, folder, seen)) m.files.push_back(std::move(file));
        } else {
            fileRows.push_back(int(m.files.size()));
            m.files.push_back(ReadPayloadRow(*row.table, folder, m, seen));
        }
        lines.resize(m.files.size(), LineOf(row.table));
        if (m.files.size() > kMaxPayloadRows) {
            Refuse(row.table, "the payload has more than " + std::to_string(kMaxPayloadRows) + " files with " +
                                  Show(m.files[kMaxPayloadRows].name) +
                                  ": each takes a resource id of its own, 1..65535 less the programs' own "
                                  "1, 117, 287, 288, 292");
        }
    }
    CheckPayloadSizes(m.files, lines);
    // Rows without an id take the lowest free ones in payload order, so that rows added
    // at the end leave the earlier ones' ids as they were.
    uint32_t next = 1;
    for (size_t i = 0; i < m.files.size(); ++i) {
        if (m.files[i].id) continue;
        while (next <= kMaxResourceId &&
               (seen.ids.count(uint16_t(next)) ||
                std::find(std::begin(kReservedIds), std::end(kReservedIds), next) != std::end(kReservedIds))) {
            ++next;
        }
        if (next > kMaxResourceId) {
            Refuse(lines[i], "the payload has more files than there are free resource ids (1.." +
                                 std::to_string(kMaxResourceId) + ", less the programs' own)");
        }
        m.files[i].id = uint16_t(next++);
    }

    const std::vector<const toml::table*> registry = ReadRows(root, "registry");
    if (registry.size() > kMaxRegistryRows) {
        Refuse(registry[kMaxRegistryRows], "[[registry]] has more than " + std::to_string(kMaxRegistryRows) +
                                               " rows: setup logs each for the uninstaller, and the log stays within " +
                                               std::to_string(kMaxLogSize >> 10) + " KiB");
    }
    for (const toml::table* table : registry) m.registry.push_back(ReadRegistryRow(*table));

    const int64_t rows = int64_t(fileRows.size());
    const std::string range = "0.." + std::to_string(rows - 1);
    if (mainFile.value < 0 || mainFile.value >= rows) {
        Refuse(mainFile.node, "[product] main_file " + std::to_string(mainFile.value) + " is not a [[file]] row (" +
                                  range + ")");
    }
    if (launchFile.value < -1 || launchFile.value >= rows) {
        Refuse(launchFile.node, "[product] launch_file " + std::to_string(launchFile.value) +
                                    " is neither -1 nor a [[file]] row (" + range + ")");
    }
    m.mainFile = fileRows[size_t(mainFile.value)];
    m.launchFile = launchFile.value < 0 ? -1 : fileRows[size_t(launchFile.value)];

    // Setup deletes obsolete files; one that it also installs would be a contradiction.
    const toml::array* obsolete = root["product"]["obsolete_files"].as_array();
    for (size_t i = 0; i < m.obsoleteFiles.size(); ++i) {
        const auto claim = seen.names.find(Upper(m.obsoleteFiles[i]));
        if (claim == seen.names.end()) continue;
        Refuse(obsolete->get(i), "[product] obsolete_files entry " + Show(m.obsoleteFiles[i]) + " is also installed by " +
                                     (claim->second.byFolder ? claim->second.by : "a [[file]] row"));
    }

    CheckUninstallRow(m, registry);
    ReadSigning(root, folder, m);
}

}  // namespace

bool Parse(std::string_view text, const fs::path& path, Manifest& manifest, Problem& problem) {
    problem = Problem{path.string(), 0, 0, ""};
    const fs::path full = fs::absolute(path).lexically_normal();
    Manifest m;
    m.fileName = full.filename().string();
    m.productKey = full.parent_path().filename().string();
    TextPosition at;
    if (std::string reason = ScreenForParser(text, at); !reason.empty()) {
        problem.line = at.line;
        problem.column = at.column;
        problem.reason = reason;
        return false;
    }
    try {
        toml::table root = toml::parse(text, path.string());
        Validate(root, full.parent_path(), m);
    } catch (const toml::parse_error& e) {
        problem.line = long(e.source().begin.line);
        problem.column = long(e.source().begin.column);
        problem.reason = "not valid TOML: " + std::string(e.description());
        return false;
    } catch (const Refusal& r) {
        problem.line = r.line;
        problem.reason = r.reason;
        return false;
    }
    manifest = std::move(m);
    return true;
}

bool Load(const fs::path& path, Manifest& manifest, Problem& problem) {
    problem = Problem{path.string(), 0, 0, ""};
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        problem.reason = "is a folder, not a manifest file";
        return false;
    }
    // A device or a pipe could feed the reader without end.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        problem.reason = "is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem.reason = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    // Sized by the file, and read one byte past the limit (should it grow meanwhile), never more.
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        problem.reason = "cannot read: " + ec.message();
        return false;
    }
    std::string text;
    if (size <= kMaxManifestSize) {
        text.resize(size_t(size) + 1);
        in.read(text.data(), std::streamsize(text.size()));
        if (in.bad()) {
            problem.reason = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        text.resize(size_t(in.gcount()));
    }
    if (size > kMaxManifestSize || text.size() > kMaxManifestSize) {
        problem.reason = "is larger than " + std::to_string(kMaxManifestSize) + " bytes (" +
                         std::to_string(kMaxManifestSize >> 20) +
                         " MiB), more than a manifest within every other limit takes, each row and text at its longest";
        return false;
    }
    return Parse(text, path, manifest, problem);
}

}  // namespace wrenfield::manifest
