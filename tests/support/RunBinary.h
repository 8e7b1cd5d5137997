// Runs a program to its end as a user would from a shell, and keeps what it said.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::testing {

struct BinaryOutcome {
    int status = -1;  // the exit status, 128 + the signal that ended it, or -1 when it never ran
    std::string out, err;
};

// Runs `binary` in `folder` with stdin from /dev/null; its stdout and stderr are kept outside
// the folder, so that they are not among the files it writes. With `environment`, the child
// gets only those variables.
BinaryOutcome runBinary(const std::string& binary, const std::filesystem::path& folder,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>* environment = nullptr);

// A file's bytes, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace korvane::testing
