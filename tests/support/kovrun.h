// Runs the built kov binary as a script would, and other commands the tests
// read the output of.
#pragma once

#include <string>
#include <vector>

struct KovResult {
    int status;  // the exit status (128 + N after signal N), -1 when kov did not
                 // start or was stopped at the time limit
    std::string out;
    std::string err;
};

// The path of the kov binary of this build.
const char* KovBinary();

// Runs `kov args...` in `dir` (or in `cwd` when given), with WIN.INI at
// dir/WIN.INI, through the program's own spawn routine; its output and
// messages are kept apart.
KovResult RunKov(const std::string& dir, const std::vector<std::string>& args, const std::string& cwd = "");
// The same in `dir`, under a bound of address space (RLIMIT_AS, set by the
// shell that becomes kov) and of time: a kov still running after `seconds` is killed and
// answered with status -1.
KovResult RunKovBounded(const std::string& dir, const std::vector<std::string>& args, long long addressBytes,
                        int seconds);

// What a shell command prints on both outputs, and how it ended.
struct CommandOutput {
    std::string text;
    int status;
};
CommandOutput RunCommand(const std::string& command);
