// Fuzz target: a mail of any bytes gives its headers and the words of its
// text parts and forwarded messages.
#include <cstdint>

#include "tests/fuzz/fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMakeText(data, size, KIND_MAIL);
    return 0;
}
