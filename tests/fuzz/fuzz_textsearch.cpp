// Fuzz target: the text search. The first byte gives the length of the
// string (and bit 7 whether case must match), the string follows, the rest is
// the document. The search in memory and the search through the folder
// stream answer alike.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "search/search.h"
#include "tests/fuzz/fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    bool matchCase = data[0] & 0x80;
    size_t n = data[0] & 0x1F;
    if (n > size - 1) n = size - 1;
    std::string wanted((const char*)data + 1, n);
    const char* text = (const char*)data + 1 + n;
    size_t length = size - 1 - n;
    std::string form;
    SearchForm(wanted.c_str(), wanted.size(), !matchCase, &form);
    bool inMemory = TextContains(text, length, form.c_str(), matchCase);
    static const std::string path = FuzzScratchDirectory() + "/TEXT";
    // A few bytes before the document, as a folder holds bytes before it.
    FuzzWriteFile(path, ("HEAD" + std::string(text, length)).data(), 4 + length);
    DosStream* s = DosStreamOpen(path.c_str(), "rb");
    if (!s) abort();
    bool stored = StoredTextContains(s, 4, (DWORD)length, form.c_str(), matchCase);
    DosStreamClose(s);
    if (stored != inMemory) abort();
    return 0;
}
