// Runs the built kov binary, as a script would, in a directory of the test's.
#pragma once

#include <string>
#include <vector>

struct KovResult {
    int status;
    std::string out;
    std::string err;
};

// Runs `kov args...` in `dir` with WIN.INI at dir/WIN.INI.
KovResult RunKov(const std::string& dir, const std::vector<std::string>& args);
