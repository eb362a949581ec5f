// What the fuzz targets share: one scratch directory for the run (under
// TMPDIR when that is set), and whole files written and read back. Any
// failure of the host here ends the run: it is no finding of the target.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <string>

inline const std::string& FuzzScratchDirectory()
{
    static std::string dir;
    if (dir.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0])) abort();
        dir = pattern;
    }
    return dir;
}

inline void FuzzWriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
}

inline std::string FuzzReadFile(const std::string& path)
{
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
}
