/*
 * Runs a program in a child process by fork and exec, waits for it, and then reads back the files
 * its output was sent to. Those files live in a scratch folder that goes away on return, so they
 * are read before that.
 */
#include "RunBinary.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Scratch.h"

namespace korvane::testing {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

BinaryOutcome runBinary(const std::string& binary, const std::filesystem::path& folder,
                        const std::vector<std::string>& arguments, const std::vector<std::string>* environment) {
    const Scratch outputs;
    const std::filesystem::path out = outputs / "stdout", err = outputs / "stderr";
    // Everything the child needs is made before the fork: it only changes folder and execs.
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment) {
        for (const std::string& v : *environment)
            envp.push_back(const_cast<char*>(v.c_str()));
        envp.push_back(nullptr);
    }
    // Text still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The codes 120, 121 and 122 tell a failed change of folder, redirection or exec apart. A
        // relative binary path is resolved from the new folder. _exit keeps the child from running
        // the parent's exit handlers.
        if (::chdir(folder.c_str()) != 0) ::_exit(120);
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(err.c_str(), "w", stderr))
            ::_exit(121);
        if (environment) {
            ::execve(binary.c_str(), argv.data(), envp.data());
        } else {
            ::execv(binary.c_str(), argv.data());
        }
        ::_exit(122);
    }
    BinaryOutcome outcome;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return outcome;
    // A child ended by signal 11 gives 139.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = readFile(out);
    outcome.err = readFile(err);
    return outcome;
}

}  // namespace korvane::testing
