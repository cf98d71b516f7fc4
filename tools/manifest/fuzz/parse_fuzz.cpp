// Reads arbitrary bytes as a product manifest. The reader must accept them or
// refuse them with a message; never crash, hang or run out of memory. What it
// accepts must keep the limits that the programs' fixed buffers rely on, and
// must generate text files without control characters.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "generate.h"
#include "manifest.h"

namespace fs = std::filesystem;
using namespace wrenfield::manifest;

namespace {

fs::path manifestPath;  // product.toml in a folder holding the files the seeds name

void RemoveFixture() {
    std::error_code ignored;
    fs::remove_all(manifestPath.parent_path(), ignored);
}

// Makes the folder with the payload files that the seed manifests name, so that
// valid seeds are accepted and the fuzzer starts from there.
void MakeFixture() {
    std::string dir = (fs::temp_directory_path() / "manifest-fuzz-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    for (const char* name : {"quill.exe", "help/quill.chm", "CMakeLists.txt", "ReadMe.doc", "guide.txt",
                             "tinker.txt", "Brokenbox.exe", "notes.txt"}) {
        const fs::path file = fs::path(dir) / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }
    manifestPath = fs::path(dir) / "product.toml";
    std::atexit(RemoveFixture);
}

// True if every byte of text is printable ASCII.
bool Printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

bool Fits(std::string_view text, size_t min, size_t max) {
    return text.size() >= min && text.size() <= max && Printable(text);
}

// Aborts unless an accepted manifest keeps every limit the programs rely on.
void CheckAccepted(const Manifest& m) {
    // Names are held in the code page: their bytes there count.
    const auto held = [&](const std::string& text) { return InCodePage(m, text); };
    bool ok = Fits(held(m.name), 1, kMaxProductName) && Fits(held(m.folder), 1, kMaxProductFolder) &&
              Fits(m.windowTitle, 1, kMaxShortName) && Fits(m.windowClass, 1, kMaxShortName) &&
              Fits(m.launchParameters, 0, kMaxLaunchParameters) && Fits(m.version, 0, kMaxVersion) &&
              Fits(held(m.publisher), 0, kMaxRegistryText) && !m.files.empty() && !m.registry.empty() &&
              m.mainFile >= 0 && size_t(m.mainFile) < m.files.size() && m.launchFile >= -1 &&
              m.launchFile < int(m.files.size());
    // Setup accepts the proposal, and every name fits a path under the folder it accepts.
    const size_t proposal = kProposedRoot.size() + held(m.folder).size();
    ok = ok && proposal <= m.installFolderLimit && m.installFolderLimit <= kMaxInstallFolder;
    const auto fits = [&](const std::string& name) {
        const std::string bytes = held(name);
        const size_t slash = bytes.rfind('\\');
        return Fits(bytes, 1, kMaxInstalledName) && m.installFolderLimit + 1 + bytes.size() <= kMaxPath &&
               (slash == std::string::npos || m.installFolderLimit + 2 + slash <= kMaxTempNameFolder);
    };
    for (const std::string& name : m.obsoleteFiles) ok = ok && fits(name);
    for (const PayloadRow& row : m.files) {
        ok = ok && row.id != 0 && fits(row.name) && Fits(held(row.shortcut), 0, kMaxPath) &&
             row.source.empty() != row.built.empty() &&
             std::find(std::begin(kReservedIds), std::end(kReservedIds), row.id) == std::end(kReservedIds);
    }
    for (const RegistryRow& row : m.registry) {
        ok = ok && Fits(held(row.key), 1, kMaxRegistryText) && Fits(held(row.value), 0, kMaxRegistryText) &&
             std::find(std::begin(kRegistryRoots), std::end(kRegistryRoots), row.root) != std::end(kRegistryRoots);
    }
    if (!ok) std::abort();

    // The C++ and the resource script are plain ASCII; the CMake settings may carry
    // file names of the build machine (source, built), which are not limited to ASCII.
    for (const GeneratedFile& file : Generate(m)) {
        const bool ascii = file.name != kBuildSettingsName;
        for (unsigned char c : file.text) {
            if (c != '\n' && (c < 0x20 || c == 0x7F || (ascii && c > 0x7E))) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MakeFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Manifest m;
    std::vector<Problem> problems;
    if (Parse(text, manifestPath, m, problems)) {
        CheckAccepted(m);
        return 0;
    }
    if (problems.empty()) std::abort();
    for (const Problem& problem : problems) {
        if (problem.reason.empty() || problem.Message().rfind(manifestPath.string() + ":", 0) != 0) std::abort();
    }
    return 0;
}
