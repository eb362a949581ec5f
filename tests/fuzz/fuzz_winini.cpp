// Fuzz target: the WIN.INI reader and its line editor over a file of any
// bytes. Reading never fails outright; a value written is read back as
// written, and a second write of it leaves the file as the first left it.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"

namespace {

std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path;
    if (path.empty()) {
        char pattern[] = "/tmp/quorvane-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) abort();
        path = std::string(pattern) + "/WIN.INI";
        setenv("QUORVANE_WININI", path.c_str(), 1);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    char value[256];
    GetProfileString("KOV", "DefaultFolder", "", value, sizeof value);
    GetProfileString("Drives", "A", "", value, sizeof value);
    GetProfileInt("KOV", "SETTINGS", 7);
    if (!WriteProfileString("KOV", "SETTINGS", "12345")) return 0;
    if (GetProfileInt("KOV", "SETTINGS", 7) != 12345) abort();
    std::string once = ReadBytes(path);
    if (!WriteProfileString("KOV", "SETTINGS", "12345") || ReadBytes(path) != once) abort();
    return 0;
}
