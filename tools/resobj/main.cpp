// resobj: a resource script of file resources to a COFF object, as windres
// makes it, for the payload of a setup program.
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "file_io.h"
#include "resobj.h"

namespace {

constexpr char kUsage[] =
    "usage: resobj --machine i386|amd64 SCRIPT OUT\n"
    "SCRIPT holds \"//\" comments, one LANGUAGE line and lines ID TYPE \"FILE\",\n"
    "FILE relative to the script's folder; OUT is written whole or not at all.\n";

// Argument errors return 2 with the usage text; Fail returns 1 and is used for every error after
// the arguments, which is the code the refusal tests expect.
int Usage(const std::string& message) {
    std::fprintf(stderr, "resobj: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "resobj: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Arguments are positional: "--machine" must come first, then its value, the script and the
    // output; any other count or order goes to Usage.
    if (args.size() != 4 || args[0] != "--machine") return Usage("expected --machine, a script and an output");
    resobj::Machine machine;
    if (args[1] == "i386") machine = resobj::Machine::I386;
    else if (args[1] == "amd64") machine = resobj::Machine::Amd64;
    else return Usage("unknown machine '" + args[1] + "'");
    const std::string& script = args[2];
    const std::string& output = args[3];

    std::vector<uint8_t> bytes;
    std::string error;
    if (!szdd::io::ReadFile(script, bytes, error)) return Fail(script + ": " + error);
    uint16_t language = 0;
    std::vector<resobj::ScriptEntry> entries;
    if (!resobj::ParseScript(std::string(bytes.begin(), bytes.end()), language, entries, error)) {
        return Fail(script + ": " + error);
    }
    // The folder keeps its trailing slash so FILE names join directly: "dir/in.rc" gives "dir/",
    // and a script named without a slash gives "", leaving files relative to the current folder.
    const size_t slash = script.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : script.substr(0, slash + 1);
    std::set<std::pair<std::string, uint16_t>> seen;
    std::vector<resobj::Resource> resources;
    for (const resobj::ScriptEntry& e : entries) {
        const std::string where = script + ":" + std::to_string(e.line) + ": ";
        // WriteObject does not check for a repeated type and id, so this set does; its message
        // uses the "script:line:" form of the other errors here, e.g. "in.rc:3: FILES 1 is named
        // twice".
        if (!seen.insert({e.type, e.id}).second) {
            return Fail(where + e.type + " " + std::to_string(e.id) + " is named twice");
        }
        resobj::Resource r{e.type, e.id, {}};
        // ParseScript refuses an empty FILE, so front() has a character to read; a leading '/'
        // keeps the name as given.
        const std::string file = e.file.front() == '/' ? e.file : folder + e.file;
        if (!szdd::io::ReadFile(file, r.data, error)) return Fail(where + file + ": " + error);
        if (r.data.size() > 0xFFFFFFF0u) return Fail(where + file + ": too large for a resource");
        resources.push_back(std::move(r));
    }
    // Every file has been read and checked before this point, so a failure above writes nothing.
    const std::vector<uint8_t> object = resobj::WriteObject(std::move(resources), language, machine);
    if (!szdd::io::WriteFileAtomic(output, object.data(), object.size(), error)) return Fail(output + ": " + error);
    return 0;
}
