// The cache of costly text: a second reading opens no document, an entry
// is used only for the bytes it was made from and only when whole, a writer
// that died leaves nothing that is used, and the bound holds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

// These tests read documents through CachedTextOf, often twice or after altering the cache
// directory in between, and tell a hit from a miss by fromCache and by the counters of PDFs loaded
// and zips opened. ContentDirTest gives a test its own cache directory, so the entries found there
// come from that test's own readings. One test leaves that directory unused, to check the place
// chosen by default.
class CacheTest : public ContentDirTest {
protected:
    std::string Pdf(const std::string& words)
    {
        PdfSpec spec;
        spec.pageLines = {words};
        return MakePdf(spec);
    }
    // Names that begin with a dot are the temporaries of writers, not entries, and are left out.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> names;
        for (const std::string& n : ListDir(options.cacheDir))
            if (n[0] != '.') names.push_back(n);
        return names;
    }
    // The count runs on from test to test, so only the difference between two calls means
    // anything.
    unsigned long Loads()
    {
        return ContentCountsNow().pdfLoads;
    }
    // Temporaries count here too, unlike in Entries. A file that is gone by the time stat is
    // called is passed over.
    long long CacheBytes()
    {
        long long total = 0;
        for (const std::string& n : ListDir(options.cacheDir)) {
            struct stat st;
            if (stat((options.cacheDir + "/" + n).c_str(), &st) == 0) total += st.st_size;
        }
        return total;
    }
};

TEST_F(CacheTest, ASecondReadingOpensNoPdf)
{
    std::string pdf = Pdf("Quarterly invoice for the garden works");
    unsigned long before = Loads();
    DocumentText first = CachedTextOf(pdf, options);
    ASSERT_EQ(first.status, TEXT_MADE) << first.reason;
    EXPECT_EQ(first.fromCache, 0);
    EXPECT_EQ(Loads(), before + 1);
    DocumentText second = CachedTextOf(pdf, options);
    // The count has not moved since the first reading, so the second text came without loading the
    // PDF.
    EXPECT_EQ(Loads(), before + 1);
    EXPECT_EQ(second.status, TEXT_MADE);
    EXPECT_EQ(second.fromCache, 1);
    EXPECT_EQ(second.kind, KIND_PDF);
    EXPECT_EQ(second.text, first.text);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(CacheTest, TheXdgCacheHomeHoldsItByDefault)
{
    // Has no cacheDir set, so the directory must come from the environment.
    TextOptions plain;
    // Copied into a string because setenv may change what getenv pointed to. The variable is put
    // back at the end, as later tests share the process; the checks between are EXPECTs, so a
    // failure does not skip that.
    std::string saved = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_CACHE_HOME", (dir + "/xdg").c_str(), 1);
    EXPECT_EQ(TextCacheDirectory(plain), dir + "/xdg/quorvane/text");
    CachedTextOf(Pdf("in the default place"), plain);
    EXPECT_EQ(ListDir(dir + "/xdg/quorvane/text").size(), 1u);
    if (saved.empty())
        unsetenv("XDG_CACHE_HOME");
    else
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
}

// A mail may carry documents that are costly to read: its text is kept.
TEST_F(CacheTest, MailIsCachedAndPlainTextIsNot)
{
    CachedTextOf("plain words\n", options);
    EXPECT_TRUE(Entries().empty());
    std::string mail = "From: a@b.example\r\nSubject: x\r\nMIME-Version: 1.0\r\n\r\nbody\r\n";
    DocumentText first = CachedTextOf(mail, options);
    EXPECT_EQ(first.fromCache, 0);
    EXPECT_EQ(Entries().size(), 1u);
    DocumentText again = CachedTextOf(mail, options);
    EXPECT_EQ(again.fromCache, 1);
    EXPECT_EQ(again.text, first.text);
}

TEST_F(CacheTest, AnEntryMadeForOtherBytesIsNeverUsed)
{
    std::string a = Pdf("Alpha document"), b = Pdf("Beta document");
    CachedTextOf(a, options);
    std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    std::string entryOfA = ReadFile(options.cacheDir + "/" + entries[0]);
    CachedTextOf(b, options);
    entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    // Put A's entry under B's name: B must still read as B.
    for (const std::string& name : entries) {
        // Two entries exist, and the one whose bytes differ from A's is B's; it is overwritten, so
        // both names now hold A's text.
        std::string bytes = ReadFile(options.cacheDir + "/" + name);
        if (bytes != entryOfA) WriteFile(options.cacheDir + "/" + name, entryOfA);
    }
    unsigned long before = Loads();
    DocumentText t = CachedTextOf(b, options);
    // One more load shows that the entry was turned down for what it holds, although its name was
    // right.
    EXPECT_EQ(Loads(), before + 1);
    EXPECT_NE(t.text.find("Beta document"), std::string::npos) << t.text;
    EXPECT_EQ(t.text.find("Alpha"), std::string::npos);
}

TEST_F(CacheTest, ADamagedEntryIsMadeAgain)
{
    std::string pdf = Pdf("Quarterly invoice for the garden works");
    DocumentText made = CachedTextOf(pdf, options);
    std::string path = options.cacheDir + "/" + Entries().at(0);
    std::string good = ReadFile(path);
    std::string flipped = good;
    // The length stays the same, so only a check of the contents can notice this change.
    flipped[flipped.size() - 3] ^= 0x20;  // one letter of the text
    // Four of the cases have the wrong length, down to an entry with nothing in it; the flipped
    // byte is the one case whose length is right.
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 5)},
        {"header only", good.substr(0, 56)},
        {"one byte changed", flipped},
        {"empty", ""},
        {"longer", good + "extra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        unsigned long before = Loads();
        DocumentText t = CachedTextOf(pdf, options);
        EXPECT_EQ(Loads(), before + 1);
        // A damaged entry counts as a miss, not as an error: the caller still gets the full text.
        EXPECT_EQ(t.fromCache, 0);
        EXPECT_EQ(t.text, made.text);
        // Made again whole: the next reading comes from it.
        EXPECT_EQ(ReadFile(path), good);
        EXPECT_EQ(CachedTextOf(pdf, options).fromCache, 1);
    }
}

TEST_F(CacheTest, AKilledWritersLeftoverIsNeverUsedAndIsSweptWhenStale)
{
    std::string pdf = Pdf("Quarterly invoice");
    CachedTextOf(pdf, options);
    std::string name = Entries().at(0);
    std::string good = ReadFile(options.cacheDir + "/" + name);
    // A writer killed before its rename leaves a temporary beside no entry.
    remove((options.cacheDir + "/" + name).c_str());
    std::string leftover = options.cacheDir + "/.tmp-" + name + "-99999-0";
    // Half an entry, under the name a temporary would have, so a reader that took it would give
    // cut text.
    WriteFile(leftover, good.substr(0, good.size() / 2));
    unsigned long before = Loads();
    EXPECT_EQ(CachedTextOf(pdf, options).fromCache, 0);
    EXPECT_EQ(Loads(), before + 1);
    // The second time is that of the last change. Both are set to 1000 seconds after the start of
    // 1970, so the file counts as stale.
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    utimensat(AT_FDCWD, leftover.c_str(), old, 0);
    TrimTextCache(options);
    // The temporary is gone, while the entry made again above stays.
    EXPECT_EQ(ListDir(options.cacheDir), std::vector<std::string>{name});
}

// A use stamps an entry that was last used more than an hour ago, so the
// bound trims by last use; one used within the hour is not written again.
TEST_F(CacheTest, AUseRenewsOnlyAnEntryOlderThanAnHour)
{
    std::string pdf = Pdf("Boiler service report");
    ASSERT_EQ(CachedTextOf(pdf, options).status, TEXT_MADE);
    ASSERT_EQ(Entries().size(), 1u);
    std::string entry = options.cacheDir + "/" + Entries()[0];
    const struct {
        time_t age;
        bool renewed;
    } cases[] = {{60, false}, {3000, false}, {2 * 3600, true}, {30 * 86400, true}};
    for (const auto& c : cases) {
        struct timespec stamp[2] = {{time(nullptr) - c.age, 0}, {time(nullptr) - c.age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, entry.c_str(), stamp, 0), 0);
        EXPECT_EQ(CachedTextOf(pdf, options).fromCache, 1);
        struct stat st;
        ASSERT_EQ(stat(entry.c_str(), &st), 0);
        bool renewed = st.st_mtim.tv_sec > time(nullptr) - 60;
        EXPECT_EQ(renewed, c.renewed) << "an entry " << c.age << " s old";
    }
}

TEST_F(CacheTest, TheBoundHoldsAndTheOldestGoFirst)
{
    options.cacheMiB = 1;
    // Each document's text is about 190 KiB (under the quarter of the bound
    // one entry may take), so five fit and a sixth pushes the oldest out.
    std::vector<std::string> docs;
    for (int i = 0; i < 8; i++) {
        std::vector<std::vector<std::string>> paragraphs;
        for (int p = 0; p < 2500; p++)
            paragraphs.push_back({"document " + std::to_string(i) + " paragraph " + std::to_string(p) +
                                  " of words that fill the cache up to its bound quickly"});
        docs.push_back(MakeDocx(paragraphs, "", "", "", dir));
    }
    for (size_t i = 0; i < docs.size(); i++) {
        DocumentText t = CachedTextOf(docs[i], options);
        ASSERT_EQ(t.status, TEXT_MADE);
        ASSERT_GT(t.text.size(), 180u * 1024);
        ASSERT_LT(t.text.size(), 250u * 1024);
        EXPECT_LE(CacheBytes(), 1 << 20) << "after document " << i;
    }
    EXPECT_EQ(Entries().size(), 5u);
    unsigned long before = ContentCountsNow().zipOpens;
    for (size_t i = 3; i < docs.size(); i++) EXPECT_EQ(CachedTextOf(docs[i], options).fromCache, 1) << i;
    EXPECT_EQ(ContentCountsNow().zipOpens, before);
    EXPECT_EQ(CachedTextOf(docs[0], options).fromCache, 0);

    // A smaller bound trims at once.
    options.cacheMiB = 0;
    EXPECT_EQ(TrimTextCache(options), 0);
    EXPECT_TRUE(Entries().empty());
}

}  // namespace
