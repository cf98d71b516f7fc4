// Running the szdd tool as a program, for the tests of its command line.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <set>
#include <string>
#include <vector>

#include "test_util.h"

namespace szdd::test {

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs the szdd tool with args in folder dir, capturing its output.
inline RunResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    const std::string outPath = dir.File(".stdout"), errPath = dir.File(".stderr");
    pid_t pid = ::fork();
    if (pid == 0) {
        int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(dir.path().c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(SZDD_CLI)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SZDD_CLI, argv.data());
        _exit(127);
    }
    RunResult r;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    Bytes o = ReadBytes(outPath), e = ReadBytes(errPath);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

// Returns the names in dir.
inline std::set<std::string> Listing(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace szdd::test
