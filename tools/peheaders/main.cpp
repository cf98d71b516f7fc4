// peheaders FILE: sets a linked Windows program's header checksum in place
// when it is not the file's (peheaders.h); leaves it as it is otherwise.
// peheaders --seal FILE: writes the seal that the setup program checks.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_io.h"
#include "peheaders.h"

int main(int argc, char** argv) {
    bool seal = argc == 3 && std::string(argv[1]) == "--seal";
    if (argc != 2 && !seal) {
        std::fprintf(stderr, "usage: peheaders [--seal] FILE\n");
        return 2;
    }
    std::string path = argv[argc - 1], error;
    std::vector<uint8_t> file;
    if (!szdd::io::ReadFile(path, file, error) || !(error = peheaders::Check(file)).empty() ||
        (seal && !(error = peheaders::Seal(file)).empty())) {
        std::fprintf(stderr, "peheaders: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    if (!seal && !peheaders::SetChecksum(file)) return 0;
    // The program keeps its permissions (the linker made it executable).
    struct stat before;
    if (::stat(path.c_str(), &before) != 0)
        error = "cannot read its permissions";
    else if (!szdd::io::WriteFileAtomic(path, file.data(), file.size(), error))
        ;  // error says why
    else if (::chmod(path.c_str(), before.st_mode & 07777) != 0)
        error = "cannot keep its permissions";
    if (!error.empty()) {
        std::fprintf(stderr, "peheaders: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
