// Fuzz target: a zip of any bytes read as an Office (first byte even) or an
// OpenDocument file (odd) gives its text, and its fields by its own kind.
#include <cstdint>

#include "tests/fuzz/fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    FuzzMakeText(data + 1, size - 1, data[0] % 2 == 0 ? KIND_OOXML : KIND_ODF);
    FuzzCheckFields(data + 1, size - 1);
    return 0;
}
