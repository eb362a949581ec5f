// Fuzz target: a PDF of any bytes gives its fields and its text, pages
// without text rendered and read by OCR.
#include <cstdint>

#include "tests/fuzz/fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMakeText(data, size, KIND_PDF);
    FuzzCheckFields(data, size);
    return 0;
}
