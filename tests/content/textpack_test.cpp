// The pack of a folder's texts and the index of their runs: a search that
// answers from them finds exactly what the scan of every text finds, for
// table and random strings, with the case to match or not; a damaged pack
// or index is made again and answers right meanwhile; another writer's add
// and delete are seen at the next search; the cache's bound counts them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>

#include "content/content.h"
#include "fixtures.h"
#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "search/search.h"
#include "state/state.h"
#include "platform/dos/dos.h"
#include "store/store.h"
#include "tests/content/kovfolder.h"
#include "tests/support/kovrun.h"

namespace {

std::string PlainMail(const std::string& charset, const std::string& body)
{
    return "From: a@example.org\r\nTo: b@example.org\r\nSubject: Note\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=" +
           charset + "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + body;
}

std::string OnePagePdf(const std::string& lines)
{
    PdfSpec spec;
    spec.pageLines = {lines};
    return MakePdf(spec);
}

// A line of 300 characters none of whose runs of three repeats.
std::string LongLine()
{
    std::string line;
    for (int i = 0; i < 300; i++) line += (char)('a' + (i * 7 + i / 26) % 26);
    return line;
}

// The texts the fixture's documents are made of, from which random strings
// are cut.
const char* const kSources[] = {
    "Quarterly invoice for the Garden works\nThe ZEPPELIN hangar lease\n",
    "garden garden hedge GARDEN tenant roof\n",
    "Dear Anna,\nthe chaudi\xc3\xa8re in the Stra\xc3\x9f"
    "e is broken; na\xc3\xafve \xc3\x89T\xc3\x89 caf\xc3\xa9.\n"
    "alpha\tbeta\nend of line\nstart of next\n",
    "Caf\xe9 cr\xe8me br\xfbl\xe9"
    "e\n",
    "Gr\xfc\xdf"
    "e aus K\xf6ln\nwarehouse lease\n",
};

class TextPackTest : public OpenedKovFolderTest {
protected:
    TextPackTest() : OpenedKovFolderTest("content-pack") {}
    void Add(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<std::string> args{"add", "F.KOV"};
        for (const auto& f : files) {
            WriteFile(dir + "/" + f.first, f.second);
            args.push_back(f.first);
        }
        KovResult r = RunKov(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void AddFixture()
    {
        Add({{"a.pdf", OnePagePdf(kSources[0])},
             {"b.pdf", OnePagePdf(kSources[1])},
             {"c.eml", PlainMail("utf-8", kSources[2])},
             {"d.eml", PlainMail("windows-1252", kSources[3])},
             {"e.txt", kSources[4]},
             {"f.eml", PlainMail("utf-8", "Long:\n" + LongLine() + "\n")},
             {"g.pdf", OnePagePdf("Short.")},
             {"h.docx", MakeDocx({{"The ", "ware", "house"}, {"lease renewal"}}, "", "", "", dir)}});
    }
    void Reopen()
    {
        CloseFolder();
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s/F.KOV",
                      dir.c_str());
        ASSERT_EQ(OpenFolderFileForReading(), 0);
    }
    // The IDs FindDocuments finds in the folder's text.
    std::set<int> Find(const std::string& text, bool matchCase)
    {
        FindDocuments(text.c_str(), SF_SEARCH_TEXT | (matchCase ? SF_MATCH_CASE : 0));
        std::set<int> ids;
        for (HLOCAL h = hitList.head; h;) {
            SearchHit* hit = (SearchHit*)LocalLock(h);
            DocNode* node = (DocNode*)GlobalLock(hit->document);
            ids.insert(node->docId);
            GlobalUnlock(hit->document);
            HLOCAL next = hit->next;
            LocalUnlock(h);
            h = next;
        }
        FreeHitList();
        return ids;
    }
    // What the scan finds: every text made afresh and read whole.
    std::set<int> Scan(const std::string& text, bool matchCase)
    {
        WriteFile(dir + "/WIN.INI", "[KOV]\nTextCacheMiB=0\n");
        std::set<int> ids = Find(text, matchCase);
        WriteFile(dir + "/WIN.INI", "");
        return ids;
    }
    std::string CacheDir() const
    {
        return dir + "/cache/quorvane/text";
    }
    // The cache's files of one kind ("pack-", "grams-"), or its entries.
    std::vector<std::string> CacheFiles(const std::string& prefix) const
    {
        std::vector<std::string> files;
        for (const std::string& n : ListDir(CacheDir()))
            if (prefix.empty() ? n.size() == 32 : n.compare(0, prefix.size(), prefix) == 0)
                files.push_back(CacheDir() + "/" + n);
        return files;
    }
    // Leaves only the folder's pack, index and map: a text found now came
    // out of the pack.
    void RemoveEntries()
    {
        for (const std::string& e : CacheFiles("")) std::remove(e.c_str());
    }
    // Each string, with the case to match and not, finds what the scan
    // finds; answers the PDFs the searches (not the scans) opened.
    unsigned long ExpectSameAsScan(const std::vector<std::string>& strings, const std::string& step)
    {
        unsigned long opened = 0;
        for (const std::string& s : strings)
            for (bool matchCase : {false, true}) {
                unsigned long before = ContentCountsNow().pdfLoads;
                std::set<int> found = Find(s, matchCase);
                opened += ContentCountsNow().pdfLoads - before;
                EXPECT_EQ(found, Scan(s, matchCase)) << step << ": \"" << s << "\" case " << matchCase;
            }
        return opened;
    }
};

std::vector<std::string> TableStrings()
{
    std::string line = LongLine();
    return {"",
            "a",
            "ga",
            "gar",
            "garden",
            "GARDEN",
            "Garden works",
            "zeppelin",
            "ZEPPELIN hangar",
            "works\nThe",
            "worksThe",
            "chaudi\xc3\xa8re",
            "CHAUDI\xc3\x88RE",
            "stra\xc3\x9f"
            "e",
            "\xc3\xa9t\xc3\xa9 caf",
            "caf\xc3\xa9 cr\xc3\xa8me",
            "Caf\xe9",
            "gr\xc3\xbc\xc3\x9f"
            "e aus",
            "K\xc3\xb6ln",
            "alphabeta",
            "alpha beta",
            "line start",
            "linestart",
            "warehouse",
            "the warehouse",
            "no such words",
            line.substr(250, 10),
            line.substr(254, 12),
            line.substr(255, 20),
            line.substr(0, 255),
            line.substr(0, 256)};
}

// Strings cut from the fixture's texts at random places, their letters'
// case changed at random, and strings of a few letters.
std::vector<std::string> RandomStrings(int count)
{
    std::mt19937 random(20240611);
    std::vector<std::string> out;
    std::string all;
    for (const char* s : kSources) all += s;
    all += LongLine();
    for (int i = 0; i < count; i++) {
        std::string s;
        if (i % 3 == 2) {
            const char letters[] = "aegnrdhlt ";
            for (int n = 1 + (int)(random() % 5); n > 0; n--) s += letters[random() % 10];
        } else {
            size_t at = random() % all.size();
            s = all.substr(at, 1 + random() % 12);
        }
        for (char& c : s)
            if (random() % 4 == 0 && c >= 'a' && c <= 'z') c = (char)(c - 32);
        out.push_back(s);
    }
    return out;
}

TEST_F(TextPackTest, TheIndexAnswersExactlyWhatTheScanFinds)
{
    AddFixture();
    Reopen();
    Find("warm", false);
    ASSERT_EQ(CacheFiles("pack-").size(), 1u);
    ASSERT_EQ(CacheFiles("grams-").size(), 1u);
    // With the entries gone, a search that opens no PDF answers out of the
    // pack.
    RemoveEntries();
    EXPECT_EQ(ExpectSameAsScan(TableStrings(), "table"), 0u);
    EXPECT_EQ(ExpectSameAsScan(RandomStrings(150), "random"), 0u);
    EXPECT_EQ(Find("zeppelin", false), (std::set<int>{1}));
    EXPECT_EQ(Find("Zeppelin", true), (std::set<int>{}));
    EXPECT_EQ(Find("alphabeta", false), (std::set<int>{3}));
    EXPECT_EQ(Find("k\xc3\xb6ln", false), (std::set<int>{5}));
}

// Damage of every kind to the pack or its index: the answer stays the
// scan's, and the next search finds them whole again.
TEST_F(TextPackTest, ADamagedPackOrIndexIsMadeAgainAndAnswersRight)
{
    AddFixture();
    Reopen();
    Find("warm", false);
    std::string pack = CacheFiles("pack-").at(0), grams = CacheFiles("grams-").at(0);
    const std::string goodPack = ReadFile(pack), goodGrams = ReadFile(grams);
    auto flipped = [](std::string bytes, size_t at) {
        bytes[at] ^= 0x5A;
        return bytes;
    };
    const struct {
        const char* what;
        std::string path, bytes;
    } cases[] = {
        {"pack cut short", pack, goodPack.substr(0, goodPack.size() / 2)},
        {"a text of the pack changed", pack, flipped(goodPack, goodPack.size() - 40)},
        {"the pack's name changed", pack, flipped(goodPack, 10)},
        {"pack empty", pack, ""},
        {"index cut short", grams, goodGrams.substr(0, goodGrams.size() - 3)},
        {"a list of the index changed", grams, flipped(goodGrams, goodGrams.size() - 5)},
        {"a record changed", grams, flipped(goodGrams, 200)},
        {"index empty", grams, ""},
    };
    std::vector<std::string> strings = {"zeppelin",    "garden",        "warehouse",
                                        "caf\xc3\xa9", "no such words", "ga"};
    for (const auto& c : cases) {
        WriteFile(pack, goodPack);
        WriteFile(grams, goodGrams);
        Find("settle", false);
        WriteFile(c.path, c.bytes);
        ExpectSameAsScan(strings, c.what);
        // Made whole again: with the entries gone, the texts come out of
        // the pack, and the answers stay right.
        RemoveEntries();
        unsigned long loads = ContentCountsNow().pdfLoads;
        EXPECT_EQ(Find("zeppelin", false), (std::set<int>{1})) << c.what;
        EXPECT_EQ(Find("garden", false), (std::set<int>{1, 2})) << c.what;
        EXPECT_EQ(ContentCountsNow().pdfLoads, loads) << c.what;
    }
}

// Another writer's add and delete, and many documents added past the
// index, are seen at the next search.
TEST_F(TextPackTest, AnotherWritersAddAndDeleteAreSeenAtTheNextSearch)
{
    AddFixture();
    Reopen();
    EXPECT_EQ(Find("zeppelin", false), (std::set<int>{1}));
    CloseFolder();
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "1"}).status, 0);
    Add({{"z.pdf", OnePagePdf("another zeppelin")}});  // 9
    Reopen();
    EXPECT_EQ(Find("zeppelin", false), (std::set<int>{9}));
    EXPECT_EQ(Find("garden", false), (std::set<int>{2}));

    // Past the index by more than it searches whole, then indexed.
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 80; i++)
        many.push_back({"m" + std::to_string(i) + ".pdf", OnePagePdf("memo " + std::to_string(1000 + i))});
    CloseFolder();
    Add(many);  // 10 to 89
    Reopen();
    EXPECT_EQ(Find("memo 1042", false), (std::set<int>{52}));
    RemoveEntries();
    EXPECT_EQ(Find("memo 1079", false), (std::set<int>{89}));
    EXPECT_EQ(Find("zeppelin", false), (std::set<int>{9}));
    ExpectSameAsScan({"memo 10", "memo 1003", "garden", "ZEPPELIN"}, "after many adds");

    KovResult r = RunKov(dir, {"search", "F.KOV", "--text", "--format=tsv", "-i", "zeppelin"});
    EXPECT_EQ(FoundIds(r), "9 ") << r.err;
}

// What another could put at the pack's or the index's name (a link to a
// pack that would pass, a FIFO) is never read, never hangs the search and
// is replaced by a pack of our own.
TEST_F(TextPackTest, APlantedPackOrIndexIsNeverRead)
{
    AddFixture();
    Reopen();
    Find("warm", false);
    std::string pack = CacheFiles("pack-").at(0), grams = CacheFiles("grams-").at(0);
    for (const std::string& planted : {pack, grams}) {
        std::string copy = dir + "/copy";
        WriteFile(copy, ReadFile(planted));
        ASSERT_EQ(std::remove(planted.c_str()), 0);
        ASSERT_EQ(symlink(copy.c_str(), planted.c_str()), 0);
        ExpectSameAsScan({"zeppelin", "garden"}, "a link at " + planted);
        struct stat st;
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << planted;
        ASSERT_EQ(std::remove(planted.c_str()), 0);
        ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0);
        ExpectSameAsScan({"zeppelin", "garden"}, "a FIFO at " + planted);
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << planted;
    }
}

// Texts noted while another search put a new pack in place are never
// appended to that pack: the index they go with has a pack of its own.
TEST_F(TextPackTest, TextsAreNeverAppendedToAnotherSearchsPack)
{
    AddFixture();
    Reopen();
    Find("warm", false);
    TextOptions options = ProfileTextOptions();
    std::string identity = DosStreamIdentity(folderState.folderStream);
    TextPack mine = LoadTextPack(identity, options, SearchLineForm);
    ASSERT_FALSE(mine.records.empty());
    DocumentText made = FailedDocumentText(KIND_PDF, TEXT_FAILURE_NONE, 0, "");
    made.status = TEXT_MADE;
    made.text = "a text noted late\n";
    NotePackedText(&mine, TextPlace{900, 1, 2, 3}, made);

    // Meanwhile another search finds the pack damaged and makes a new one.
    std::string pack = CacheFiles("pack-").at(0);
    std::string good = ReadFile(pack);
    WriteFile(pack, good.substr(0, 20));
    EXPECT_EQ(Find("zeppelin", false), (std::set<int>{1}));
    std::string theirs = ReadFile(pack);
    ASSERT_NE(theirs.substr(8, 8), good.substr(8, 8));

    EXPECT_EQ(SaveTextPack(&mine, options), 0);
    std::string after = ReadFile(pack);
    EXPECT_TRUE(after == theirs || after.compare(8, 8, theirs, 8, 8) != 0);
    RemoveEntries();
    ExpectSameAsScan({"zeppelin", "garden", "noted late"}, "after the save");
}

// A search stamps the pack and its index as used, so that the bound keeps
// them, but at most once an hour: a repeated search writes nothing.
TEST_F(TextPackTest, UseRenewsThePackAtMostHourly)
{
    AddFixture();
    Reopen();
    Find("warm", false);
    Find("settle", false);
    auto modified = [](const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? (long long)st.st_mtim.tv_sec : -1;
    };
    for (const std::string& file : {CacheFiles("pack-").at(0), CacheFiles("grams-").at(0)}) {
        const struct {
            long long age;
            bool renewed;
        } cases[] = {{2 * 3600, true}, {600, false}};
        for (const auto& c : cases) {
            time_t then = time(nullptr) - c.age;
            struct timespec times[2] = {{then, 0}, {then, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
            EXPECT_EQ(Find("zeppelin", false), (std::set<int>{1}));
            if (c.renewed)
                EXPECT_GE(modified(file), (long long)time(nullptr) - 60) << file;
            else
                EXPECT_EQ(modified(file), (long long)then) << file;
        }
    }
}

// The bound of the cache counts the pack and its index with the entries.
TEST_F(TextPackTest, TheCachesBoundCountsThePack)
{
    AddFixture();
    Reopen();
    Find("warm", false);
    long long files = 0;
    for (const std::string& n : ListDir(CacheDir()))
        files += (long long)ReadFile(CacheDir() + "/" + n).size();
    ASSERT_GT(CacheFiles("pack-").size(), 0u);
    TextOptions options;
    EXPECT_EQ(TrimTextCache(options), files);
    // A bound of nothing leaves nothing, the pack neither; the search still
    // answers right.
    options.cacheMiB = 0;
    EXPECT_EQ(TrimTextCache(options), 0);
    EXPECT_TRUE(CacheFiles("pack-").empty());
    EXPECT_EQ(Find("zeppelin", false), (std::set<int>{1}));
}

}  // namespace
