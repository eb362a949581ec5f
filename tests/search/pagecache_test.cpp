// The viewer's drawn pages: a bitmap turned into DIB rows, the bounded cache
// of pages, and the words of a page that show what a search found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search.h"

namespace {

// A page of `width` x `height` pixels whose bytes say which page it is.
ViewPage Page(DWORD dataPos, int page, int dpi, int width = 10, int height = 10)
{
    ViewPage made;
    made.dataPos = dataPos;
    made.size = 100;
    made.page = page;
    made.dpi = dpi;
    made.width = width;
    made.height = height;
    made.dib.assign(DIB_ROW_BYTES(width, 24) * (size_t)height, (BYTE)page);
    return made;
}

std::vector<int> KeptPages(const PageCache& cache)
{
    std::vector<int> kept;
    for (const ViewPage& page : cache.pages) kept.push_back(page.page);
    return kept;
}

std::vector<PageWord> Words(std::initializer_list<const char*> texts)
{
    std::vector<PageWord> words;
    int x = 0;
    for (const char* text : texts) {
        words.push_back(PageWord{x, 0, x + 10, 10, text});
        x += 12;
    }
    return words;
}

}  // namespace

TEST(ViewPageTest, RgbRowsOfAnyStrideBecomePaddedBlueGreenRedRows)
{
    PageBitmap bitmap;
    bitmap.width = 2;
    bitmap.height = 2;
    bitmap.stride = 8;  // two spare bytes a row
    bitmap.rgb = {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99};
    ViewPage page;
    ASSERT_TRUE(MakeViewPage(bitmap, &page));
    EXPECT_EQ(page.width, 2);
    EXPECT_EQ(page.height, 2);
    // Rows of 6 bytes are padded to 8, as a DIB's rows are.
    EXPECT_EQ(page.dib, (std::vector<BYTE>{3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}));

    // The last row needs only its pixels, not its padding.
    bitmap.rgb.resize(14);
    EXPECT_TRUE(MakeViewPage(bitmap, &page));
    for (int cut : {13, 0}) {
        PageBitmap shortOne = bitmap;
        shortOne.rgb.resize((size_t)cut);
        EXPECT_FALSE(MakeViewPage(shortOne, &page)) << cut;
    }
    PageBitmap narrowStride = bitmap;
    narrowStride.stride = 5;
    EXPECT_FALSE(MakeViewPage(narrowStride, &page));
    EXPECT_FALSE(MakeViewPage(PageBitmap{}, &page));
}

TEST(PageCacheTest, KeepsTheMostRecentlyUsedPagesWithinTheCountOfPages)
{
    PageCache cache;
    cache.mostPages = 3;
    for (int page = 1; page <= 3; page++) KeepPage(&cache, Page(7, page, 96));
    // Going back to page 1 keeps it past the next page added.
    ASSERT_NE(FindCachedPage(&cache, 7, 100, 1, 96), nullptr);
    KeepPage(&cache, Page(7, 4, 96));
    EXPECT_EQ(KeptPages(cache), (std::vector<int>{4, 1, 3}));
    EXPECT_EQ(FindCachedPage(&cache, 7, 100, 2, 96), nullptr);
    // Another document's page of the same number is another page.
    EXPECT_EQ(FindCachedPage(&cache, 8, 100, 4, 96), nullptr);
    EXPECT_EQ(cache.bytes, 3 * Page(7, 1, 96).dib.size());
}

TEST(PageCacheTest, KeepsWithinTheBytesButAlwaysTheLastPage)
{
    PageCache cache;
    size_t one = Page(7, 1, 96).dib.size();
    cache.mostBytes = 2 * one + one / 2;
    for (int page = 1; page <= 3; page++) KeepPage(&cache, Page(7, page, 96));
    EXPECT_EQ(KeptPages(cache), (std::vector<int>{3, 2}));
    EXPECT_EQ(cache.bytes, 2 * one);
    // A page larger than the bound on its own is kept, alone.
    KeepPage(&cache, Page(7, 9, 96, 100, 100));
    EXPECT_EQ(KeptPages(cache), (std::vector<int>{9}));
    EXPECT_EQ(cache.bytes, cache.pages.front().dib.size());
    ClearPageCache(&cache);
    EXPECT_TRUE(cache.pages.empty());
    EXPECT_EQ(cache.bytes, 0u);
}

TEST(PageCacheTest, APageIsFoundByItsResolutionOrTheNearestOne)
{
    PageCache cache;
    KeepPage(&cache, Page(7, 1, 72));
    KeepPage(&cache, Page(7, 1, 150));
    KeepPage(&cache, Page(7, 2, 100));
    // The same page drawn again replaces the one kept.
    ViewPage again = Page(7, 1, 72);
    again.wordsRead = true;
    KeepPage(&cache, std::move(again));
    EXPECT_EQ(cache.pages.size(), 3u);
    const ViewPage* exact = FindCachedPage(&cache, 7, 100, 1, 72);
    ASSERT_NE(exact, nullptr);
    EXPECT_TRUE(exact->wordsRead);
    EXPECT_EQ(FindCachedPage(&cache, 7, 100, 1, 96), nullptr);
    struct Case {
        int near, found;
    } cases[] = {{60, 72}, {100, 72}, {120, 150}, {600, 150}};
    for (const Case& c : cases) {
        const ViewPage* nearest = FindCachedPage(&cache, 7, 100, 1, 0, c.near);
        ASSERT_NE(nearest, nullptr) << c.near;
        EXPECT_EQ(nearest->dpi, c.found) << c.near;
    }
    EXPECT_EQ(FindCachedPage(&cache, 7, 100, 3, 0, 96), nullptr);
}

TEST(MarkedPageWordsTest, MarksTheWordsThatHoldWhatASearchFinds)
{
    std::vector<PageWord> words = Words({"Dear", "Mrs.", "Smith,", "your", "SMITHS'", "account", "is", "closed."});
    struct Case {
        const char* text;
        bool matchCase;
        std::vector<bool> marked;
    } cases[] = {
        {"smith", false, {false, false, true, false, true, false, false, false}},
        {"Smith", true, {false, false, true, false, false, false, false, false}},
        // Across words: each word the place touches.
        {"th, yo", false, {false, false, true, true, false, false, false, false}},
        {"account is closed", false, {false, false, false, false, false, true, true, true}},
        // A blank between the words is no part of either.
        {" your", false, {false, false, false, true, false, false, false, false}},
        {"nowhere", false, {false, false, false, false, false, false, false, false}},
        {"", false, {false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkedPageWords(words, c.text, c.matchCase), c.marked) << c.text << " " << c.matchCase;
    EXPECT_TRUE(MarkedPageWords({}, "smith", false).empty());
}

TEST(MarkedPageWordsTest, FoldsCaseBeyondAscii)
{
    std::vector<PageWord> words = Words({"Straße", "MÜLLER", "Ölweg"});
    EXPECT_EQ(MarkedPageWords(words, "müller", false), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(MarkedPageWords(words, "ölweg", true), (std::vector<bool>{false, false, false}));
}
