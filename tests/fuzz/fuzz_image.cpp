// Fuzz target: a scan of any bytes, read as a TIFF, a PNG or a JPEG (the
// first byte picks), is decoded and read by OCR.
#include <cstdint>

#include "tests/fuzz/fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const ContentKind kinds[] = {KIND_TIFF, KIND_PNG, KIND_JPEG};
    FuzzMakeText(data + 1, size - 1, kinds[data[0] % 3]);
    return 0;
}
