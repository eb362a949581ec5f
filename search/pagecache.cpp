// The viewer's drawn pages: a bitmap made a device-independent one, the few
// pages kept for going back and forth, and the words a search found on one.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "search/search.h"

namespace {

size_t PageBytes(const ViewPage& page)
{
    return page.dib.size();
}

// The resolution is left out, so one page may be kept at several; callers compare dpi themselves.
bool SamePage(const ViewPage& kept, DWORD dataPos, DWORD size, int page)
{
    return kept.dataPos == dataPos && kept.size == size && kept.page == page;
}

// The bytes are taken off before the erase, while the index still names this page, so that `bytes`
// stays the sum over the pages kept.
void LetGo(PageCache* cache, size_t index)
{
    cache->bytes -= PageBytes(cache->pages[index]);
    cache->pages.erase(cache->pages.begin() + (long)index);
}

// The found page moves to the front, the most recently used.
const ViewPage* Use(PageCache* cache, size_t index)
{
    // The pages before it each move back one place and keep their order. A pointer returned
    // earlier may then show another page.
    std::rotate(cache->pages.begin(), cache->pages.begin() + (long)index, cache->pages.begin() + (long)index + 1);
    return &cache->pages.front();
}

}  // namespace

bool MakeViewPage(const PageBitmap& bitmap, ViewPage* page)
{
    // The last row needs only its pixels, not the full stride.
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.stride < bitmap.width * 3 ||
        bitmap.rgb.size() < (size_t)bitmap.stride * (size_t)(bitmap.height - 1) + (size_t)bitmap.width * 3)
        return false;
    // A DIB's rows are padded to four bytes: 5 pixels take 15 bytes, the row 16.
    size_t row = DIB_ROW_BYTES(bitmap.width, 24);
    page->width = bitmap.width;
    page->height = bitmap.height;
    page->dib.assign(row * (size_t)bitmap.height, 0);
    for (int y = 0; y < bitmap.height; y++) {
        const unsigned char* from = bitmap.rgb.data() + (size_t)y * (size_t)bitmap.stride;
        BYTE* to = page->dib.data() + (size_t)y * row;
        for (int x = 0; x < bitmap.width; x++, from += 3, to += 3) {
            // The bitmap holds red first, a 24-bit DIB blue first.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return true;
}

// A nonzero `dpi` takes only that resolution; with 0 the kept one closest to `near` is taken: for
// 100, 96 goes before 120. On a tie the more recently used stays.
const ViewPage* FindCachedPage(PageCache* cache, DWORD dataPos, DWORD size, int page, int dpi, int near)
{
    size_t best = cache->pages.size();
    for (size_t i = 0; i < cache->pages.size(); i++) {
        const ViewPage& kept = cache->pages[i];
        if (!SamePage(kept, dataPos, size, page)) continue;
        if (dpi) {
            if (kept.dpi == dpi) return Use(cache, i);
            continue;
        }
        if (best == cache->pages.size() ||
            std::abs(kept.dpi - near) < std::abs(cache->pages[best].dpi - near))
            best = i;
    }
    return best < cache->pages.size() ? Use(cache, best) : nullptr;
}

void KeepPage(PageCache* cache, ViewPage&& page)
{
    // One match at most can be there, since each page kept first removes its like.
    for (size_t i = 0; i < cache->pages.size(); i++)
        if (SamePage(cache->pages[i], page.dataPos, page.size, page.page) && cache->pages[i].dpi == page.dpi) {
            LetGo(cache, i);
            break;
        }
    cache->bytes += PageBytes(page);
    cache->pages.insert(cache->pages.begin(), std::move(page));
    // The newest page stays even when it alone is over `mostBytes`.
    while (cache->pages.size() > 1 &&
           (cache->pages.size() > cache->mostPages || cache->bytes > cache->mostBytes))
        LetGo(cache, cache->pages.size() - 1);
}

void ClearPageCache(PageCache* cache)
{
    cache->pages.clear();
    cache->bytes = 0;
}

std::vector<bool> MarkedPageWords(const std::vector<PageWord>& words, const char* text, bool matchCase)
{
    std::vector<bool> marked(words.size(), false);
    std::string wanted;
    if (text) SearchForm(text, std::strlen(text), !matchCase, &wanted);
    // An empty string would be found at every place and mark words wrongly.
    if (wanted.empty()) return marked;
    // The words in a row, each one's end noted, compared as a search compares.
    std::string joined;
    std::vector<size_t> ends;
    for (const PageWord& word : words) {
        if (!joined.empty()) joined += ' ';
        std::string form;
        SearchForm(word.text.data(), word.text.size(), !matchCase, &form);
        joined += form;
        ends.push_back(joined.size());
    }
    // Going on by one character finds overlapping places too.
    for (size_t at = joined.find(wanted); at != std::string::npos; at = joined.find(wanted, at + 1)) {
        size_t end = at + wanted.size();
        // The first word ending after the place begins, up to the one it ends in.
        size_t w = (size_t)(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
        // With "page view" the ends are 4 and 9; "ge vi" lies from 2 to 7, so both words are
        // marked.
        for (; w < words.size(); w++) {
            marked[w] = true;
            if (ends[w] >= end) break;
        }
    }
    return marked;
}
