// Fuzz target: the four field readers of the Add Document dialog (Word 1,
// Word 2, text header lines, mail headers) over a file of any bytes; the
// first byte picks the reader. Every field stays a terminated text within
// its room.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "capture/capture.h"
#include "store/store.h"
#include "tests/fuzz/fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const std::string path = FuzzScratchDirectory() + "/DOC";
    FuzzWriteFile(path, data + 1, size - 1);
    DosStream* s = DosStreamOpen(path.c_str(), "rb");
    if (!s) abort();
    std::memset(&pendingAdd, 0x55, sizeof pendingAdd);
    pendingAdd.to[0] = pendingAdd.from[0] = pendingAdd.subject[0] = 0;
    switch (data[0] % 4) {
    case 0: ReadWord1Fields(s); break;
    case 1: ReadWord2Fields(s); break;
    case 2: ReadTextFields(s); break;
    default: ReadMailFields(s); break;
    }
    DosStreamClose(s);
    if (!std::memchr(pendingAdd.to, 0, sizeof pendingAdd.to) ||
        !std::memchr(pendingAdd.from, 0, sizeof pendingAdd.from) ||
        !std::memchr(pendingAdd.subject, 0, sizeof pendingAdd.subject))
        abort();
    return 0;
}
