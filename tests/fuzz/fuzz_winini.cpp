// Fuzz target: the WIN.INI reader and its line editor over a file of any
// bytes. Reading never fails outright; a value written is read back as
// written, and a second write of it leaves the file as the first left it.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"
#include "tests/fuzz/fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzScratchDirectory() + "/WIN.INI";
    setenv("QUORVANE_WININI", path.c_str(), 1);
    FuzzWriteFile(path, data, size);
    char value[256];
    GetProfileString("KOV", "DefaultFolder", "", value, sizeof value);
    GetProfileString("Drives", "A", "", value, sizeof value);
    GetProfileInt("KOV", "SETTINGS", 7);
    if (!WriteProfileString("KOV", "SETTINGS", "12345")) return 0;
    if (GetProfileInt("KOV", "SETTINGS", 7) != 12345) abort();
    std::string once = FuzzReadFile(path);
    if (!WriteProfileString("KOV", "SETTINGS", "12345") || FuzzReadFile(path) != once) abort();
    return 0;
}
