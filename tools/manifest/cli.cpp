// wrenfield-manifest: check a product manifest, or generate the files the
// Windows build compiles from it.
#include "cli.h"

#include <filesystem>

#include "generate.h"
#include "manifest.h"
#include "output.h"

namespace wrenfield::manifest {
namespace {

// The same text goes to out for help and to err after every usage error, so a change to the
// commands or their arguments belongs here as well.
constexpr char kUsage[] =
    "usage: wrenfield-manifest check MANIFEST\n"
    "       wrenfield-manifest generate MANIFEST OUTDIR [BUILTDIR]\n"
    "generate writes setup_description.cpp, payload.rc, payload.cmake,\n"
    "payload.list and product.rc (and product.ico, the product's setup_icon)\n"
    "into OUTDIR, or nothing at all when the manifest is refused; the list\n"
    "packs into OUTDIR/payload and takes built files from BUILTDIR.\n"
    "Both say what the manifest holds. A refused manifest's problems are\n"
    "listed each with its line, then their number.\n";

// Returns kExitUsage so that each caller can end with `return UsageError(...)`; the usage text
// follows the message.
int UsageError(std::ostream& err, const std::string& message) {
    err << "wrenfield-manifest: " << message << "\n" << kUsage;
    return kExitUsage;
}

// Used for a single error from writing the files; unlike UsageError it leaves out the usage text,
// since the command line was right.
int Refused(std::ostream& err, const std::string& message) {
    err << "wrenfield-manifest: " << message << "\n";
    return kExitRefused;
}

// Reports every problem of a refused manifest, then how many there are.
int Refused(std::ostream& err, const std::vector<Problem>& problems) {
    // Each problem gets its own prefixed line; the count comes after them without the prefix, for
    // example two problems end with "2 problems" and one with "1 problem".
    for (const Problem& problem : problems) err << "wrenfield-manifest: " << problem.Message() << "\n";
    err << problems.size() << (problems.size() == 1 ? " problem" : " problems") << "\n";
    return kExitRefused;
}

// Prints what the manifest holds, in one line.
void Summary(const std::string& path, const Manifest& m, std::ostream& out) {
    // Counts the manifest's payload, registry and obsolete-file rows, so a row expanded from a
    // [[folder]] counts once per file.
    out << path << ": ok: " << m.name << ": payload rows " << m.files.size() << ", registry rows "
        << m.registry.size() << ", obsolete files " << m.obsoleteFiles.size() << "\n";
}

// Only loads the manifest: problems go to err and nothing to out, and the summary is printed only
// when Load accepts it.
int Check(const std::string& path, std::ostream& out, std::ostream& err) {
    Manifest m;
    std::vector<Problem> problems;
    if (!Load(path, m, problems)) return Refused(err, problems);
    Summary(path, m, out);
    return kExitOk;
}

int GenerateInto(const std::string& path, const std::string& outDir, const std::string& builtDir,
                 std::ostream& out, std::ostream& err) {
    Manifest m;
    std::vector<Problem> problems;
    if (!Load(path, m, problems)) return Refused(err, problems);
    // The list names its files by full paths: szdd may run in any folder.
    namespace fs = std::filesystem;
    std::error_code ec;
    // An empty builtDir stays empty so that Generate can tell that no folder of built files was
    // given; any other folder is made absolute and normalized, for example "out/" run in /home/x
    // gives "/home/x/out/".
    Places places{fs::absolute(outDir, ec).lexically_normal().string(),
                  builtDir.empty() ? "" : fs::absolute(builtDir, ec).lexically_normal().string()};
    // Works through pointers so the trimming changes places itself; "/home/x/out/" becomes
    // "/home/x/out", while a root "/" is kept by the size check.
    for (std::string* place : {&places.outDir, &places.builtDir}) {
        if (place->size() > 1 && place->back() == '/') place->pop_back();
    }
    std::string error;
    // Generate gets the absolute places, while WriteFiles writes into outDir as given; the summary
    // follows only when every file was written.
    if (!WriteFiles(outDir, Generate(m, places), error)) return Refused(err, error);
    Summary(path, m, out);
    return kExitOk;
}

}  // namespace

// args holds no program name, so args[0] is the command.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return UsageError(err, "no command given");
    const std::string& command = args[0];
    if (command == "-h" || command == "--help" || command == "help") {
        out << kUsage;
        return kExitOk;
    }
    if (command == "check") {
        if (args.size() != 2) return UsageError(err, "check takes one manifest");
        return Check(args[1], out, err);
    }
    if (command == "generate") {
        // Three arguments are command, manifest and output folder; a fourth is the folder of built
        // files.
        if (args.size() != 3 && args.size() != 4) {
            return UsageError(err, "generate takes a manifest and an output folder (and the folder of built files)");
        }
        // An empty string stands for no folder of built files, as GenerateInto expects.
        return GenerateInto(args[1], args[2], args.size() == 4 ? args[3] : "", out, err);
    }
    return UsageError(err, "unknown command '" + command + "'");
}

}  // namespace wrenfield::manifest
