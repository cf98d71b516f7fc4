// Running the szdd tool as a program, for the tests of its command line.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_util.h"

namespace szdd::test {

using wrenfield::test::RunResult;

// Runs the szdd tool with args in folder dir, capturing its output.
inline RunResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    return wrenfield::test::RunProgram(SZDD_CLI, dir.path(), args, dir.path());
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
