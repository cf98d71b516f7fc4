// Running a host tool as a program, for the tests of its command line.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wrenfield::test {

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs program with args, its output captured in two files in dir (removed
// again); in folder workIn when one is given, else in the tests' own.
inline RunResult RunProgram(const std::string& program, const std::filesystem::path& dir,
                            const std::vector<std::string>& args,
                            const std::filesystem::path& workIn = {}) {
    const std::filesystem::path outPath = dir / ".stdout", errPath = dir / ".stderr";
    pid_t pid = ::fork();
    if (pid == 0) {
        int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
            (!workIn.empty() && ::chdir(workIn.c_str()) != 0))
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult r;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    r.out = read(outPath);
    r.err = read(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

}  // namespace wrenfield::test
