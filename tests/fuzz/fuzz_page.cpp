// Fuzz target: any bytes counted for their pages and one page drawn with
// its words (the last byte picks which page), as the viewer and kov page
// ask. A drawn page is a whole bitmap within the budget's pixels, its
// words well-formed; a refusal has its reason and leaves nothing.
#include <cstdint>

#include "tests/fuzz/fuzztext.h"

namespace {

void CheckDrawn(int drawn, const PageBitmap& page, const std::vector<PageWord>& words,
                const std::string& error, const TextOptions& options)
{
    if (drawn != 0 && drawn != 1) abort();
    if (!drawn) {
        if (error.empty() || page.width != 0 || !page.rgb.empty() || !words.empty()) abort();
        return;
    }
    if (page.width <= 0 || page.height <= 0 || page.stride < page.width * 3) abort();
    if (page.rgb.size() != (size_t)page.stride * page.height) abort();
    if ((long long)page.width * page.height > options.budget.maxMegapixels * 1000000LL) abort();
    for (const PageWord& w : words)
        if (w.right < w.left || w.bottom < w.top || !FuzzIsUtf8(w.text)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TextOptions options = [] {
        TextOptions o;
        o.budget.maxPages = 20;
        o.budget.maxMegapixels = 4;
        o.budget.maxSeconds = 5;
        o.cacheDir = FuzzScratchDirectory() + "/cache";
        o.logPath = FuzzScratchDirectory() + "/readers.log";
        return o;
    }();
    std::string error;
    int pages = CountPagesOfBytes(data, size, &error, options);
    if (pages < -1 || (pages == -1 && error.empty())) abort();
    PageBitmap page;
    std::vector<PageWord> words;
    error.clear();
    int asked = size > 0 ? 1 + data[size - 1] % 3 : 1;
    int drawn = RenderPageOfBytes(data, size, asked, 36, &page, &words, &error, options);
    CheckDrawn(drawn, page, words, error, options);
    return 0;
}
