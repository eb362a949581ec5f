// The Find walk: which documents a string finds through the index texts and
// through the stored text, in what order, and what a failed hit costs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/consolewatch.h"
#include "platform/testing/faults.h"
#include "search/search.h"
#include "search_fixture.h"
#include "state/state.h"

namespace {

std::vector<WORD> HitIds()
{
    std::vector<WORD> ids;
    HLOCAL prev = 0;
    for (HLOCAL h = hitList.head; h;) {
        SearchHit* hit = (SearchHit*)LocalLock(h);
        EXPECT_EQ(hit->prev, prev);
        EXPECT_EQ(hit->line, -1);
        DocNode* node = (DocNode*)GlobalLock(hit->document);
        ids.push_back(node->docId);
        GlobalUnlock(hit->document);
        prev = h;
        HLOCAL next = hit->next;
        LocalUnlock(h);
        h = next;
    }
    EXPECT_EQ(hitList.tail, prev);
    return ids;
}

// ---- The stored text ------------------------------------------------------

struct TextCase {
    const char* name;
    std::string bytes;
    const char* text;
    bool matchCase;
    bool found;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

// A line of 300 characters with `word` beginning at character `at` (from 1).
std::string LongLine(size_t at, const std::string& word)
{
    std::string line = Repeat('.', 300);
    line.replace(at - 1, word.size(), word);
    return line + "\n";
}

const TextCase textCases[] = {
    {"folds the text", "Dear MR SMITH,\n", "Mr Smith", false, true},
    {"folds the string", "dear mr smith\n", "MR SMITH", false, true},
    {"matching case", "Dear MR SMITH\n", "Smith", true, false},
    {"matching case, exact", "Dear Mr Smith\n", "Smith", true, true},
    {"folds A to Z only", "[x]\n", "{x}", false, false},
    // Characters are read by the one decoding and folded by Unicode's simple folding.
    {"folds a Windows-1252 capital", "CAF\xc9\n", "caf\xc3\xa9", false, true},
    {"matching case keeps it apart", "CAF\xc9\n", "CAF\xc3\xa9", true, false},
    {"a UTF-8 string finds its UTF-8 bytes", "Herr M\xc3\xbcller\n", "M\xc3\xbcller", true, true},
    {"and its Windows-1252 bytes", "Herr M\xfcller\r\n", "M\xc3\xbcller", true, true},
    {"folded across both forms", "HERR M\xdcLLER\n", "m\xc3\xbcller", false, true},
    {"a string of Windows-1252 bytes finds UTF-8 text", "K\xc3\xb6ln\n", "K\xf6ln", true, true},
    {"other scripts fold too", "\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91\n",
     "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1", false, true},
    {"simple folding: the Kelvin sign is a k",
     "\xe2\x84\xaa"
     "elvin\n",
     "kelvin", false, true},
    {"simple folding: sharp s is no ss", "STRASSE\n",
     "stra\xc3\x9f"
     "e",
     false, false},
    {"passes over a TAB", "alpha\tbeta\n", "alphabeta", false, true},
    {"a TAB is not a blank", "alpha\tbeta\n", "alpha beta", false, false},
    {"passes over CR and control characters",
     "ab\r\xc2\x85\x01"
     "cd\n",
     "abcd", false, true},
    {"high bytes are characters now",
     "ab\xff"
     "cd\n",
     "abcd", false, false},
    {"a line of 255 characters counts characters, not bytes",
     std::string(250, '.') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9needle\n", "\xc3\xa9needle", false, false},
    {"a string beginning at character 255 of a UTF-8 line", std::string(254, '.') + "\xc3\xa9needle\n",
     "\xc3\xa9needle", false, true},
    {"never across a newline", "alpha\nbeta\n", "alphabeta", false, false},
    {"the last line without a newline", "one\ntwo three", "three", false, true},
    {"a string beginning at character 255 of a long line", LongLine(255, "needle"), "needle", false, true},
    {"a string across the cut at character 255", LongLine(250, "abcdefghijk"), "abcdefghijk", false, false},
    {"a string ending at character 255", LongLine(250, "abcdef"), "abcdef", false, true},
    {"a string inside the second piece", LongLine(280, "needle"), "needle", false, true},
    {"a string across the second cut", Repeat('.', 505) + "needle" + Repeat('.', 100), "needle", false,
     false},
    {"a string at the second shared character", Repeat('.', 508) + "needle", "needle", false, true},
    {"an empty string in an empty line", "\n", "", false, true},
    {"an empty string in a line of characters", "x", "", false, true},
    {"an empty string in no line at all", "\t\r\xc2\x85", "", false, false},
    {"an empty document", "", "", false, false},
    {"a string the text does not hold", "nothing here\n", "needle", false, false},
};

class StoredText : public TestFolder, public ::testing::WithParamInterface<TextCase> {};

TEST_P(StoredText, FoundInsideOneLine)
{
    const TextCase& c = GetParam();
    DocFixture doc;
    doc.bytes = c.bytes;
    Add(doc);
    Open();
    WORD searchOptions = SF_SEARCH_TEXT | (c.matchCase ? SF_MATCH_CASE : 0);
    EXPECT_EQ(FindDocuments(c.text, searchOptions), c.found ? 1 : 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredText, ::testing::ValuesIn(textCases));

// A text larger than one read: matches that straddle the read boundary are
// found, and long lines keep their pieces' places across it.
TEST_F(TestFolder, TextAcrossLargeReads)
{
    const size_t chunk = 256 * 1024;
    std::string across = Repeat('x', chunk - 3) + "\nneedle\n";
    std::string longLine = Repeat('\n', 7) + Repeat('.', chunk + 500);
    size_t cut = 7 + 254 * ((chunk + 100) / 254) + 254;  // a shared character
    longLine.replace(cut - 3, 6, "needle");              // straddles that cut
    std::string onCut = longLine;
    onCut.replace(cut - 3, 6, "......");
    onCut.replace(cut, 6, "needle");  // begins on it
    // A character cut in two by the end of a read is read whole.
    std::string split = Repeat('x', chunk - 1) + "\xc3\xbc-needle\n";
    split.insert(0, "");
    for (const std::string* text : {&across, &longLine, &onCut, &split}) {
        DocFixture doc;
        doc.bytes = *text;
        Add(doc);
    }
    Open();
    ASSERT_EQ(FindDocuments("needle", SF_SEARCH_TEXT), 3);
    EXPECT_EQ(HitIds(), (std::vector<WORD>{1, 3, 4}));
    FreeHitList();
    ASSERT_EQ(FindDocuments("x\xc3\x9c-NEEDLE", SF_SEARCH_TEXT), 1);
    EXPECT_EQ(HitIds(), (std::vector<WORD>{4}));
    FreeHitList();
}

// The string at every place of a line, in lines read a block of bytes at a
// time or byte by byte (a CR in the same block), among near misses that share
// its first and last characters.
TEST_F(TestFolder, FoundAtEveryPlaceOfALine)
{
    for (size_t at = 0; at <= 40; at++) {
        for (const char* end : {"\n", "\r\n"}) {
            DocFixture doc;
            doc.bytes =
                "nexxle neddle\n" + Repeat('a', at) + "nEedLe" + Repeat('b', 40 - at) + end + "needl\n";
            Add(doc);
        }
    }
    DocFixture miss;
    miss.bytes = Repeat('n', 33) + "neXdle" + Repeat('e', 33) + "\n";
    Add(miss);
    Open();
    EXPECT_EQ(FindDocuments("needle", SF_SEARCH_TEXT), 82);
    FreeHitList();
    EXPECT_EQ(FindDocuments("nEedLe", SF_SEARCH_TEXT | SF_MATCH_CASE), 82);
    FreeHitList();
    EXPECT_EQ(FindDocuments("needle", SF_SEARCH_TEXT | SF_MATCH_CASE), 0);
    FreeHitList();
}

// A read error in the middle of a document ends its text like its end, and
// the search says it could not read the folder whole.
TEST_F(TestFolder, ReadErrorEndsTheText)
{
    DocFixture doc;
    doc.bytes = Repeat('x', 300 * 1024) + "\nneedle\n";
    Add(doc);
    Open();
    DosFailAt(DOS_FAULT_READ, 2, true);
    EXPECT_EQ(FindDocuments("needle", SF_SEARCH_TEXT), 0);
    EXPECT_EQ(hitList.readShort, 1);
    DosResetFaults();
    EXPECT_EQ(FindDocuments("needle", SF_SEARCH_TEXT), 1);
    EXPECT_EQ(hitList.readShort, 0);
    FreeHitList();
}

// Index fields are compared as the stored text is: decoded, and folded by
// Unicode's simple folding unless the case must match.
TEST_F(TestFolder, IndexFieldsInBothForms)
{
    DocFixture ansi;  // 1: Windows-1252 fields
    ansi.to = "M\xdcller";
    ansi.subject = "Caf\xe9";
    Add(ansi);
    DocFixture utf8;  // 2: UTF-8 fields and name
    utf8.from = "M\xc3\xbcller";
    utf8.fileName = "CAF\xc3\x89   TXT";
    Add(utf8);
    DocFixture mixed;  // 3: runs of ASCII between other characters
    mixed.to = "Smith";
    mixed.from = "Jones";
    mixed.subject = "CAF\xc9 AU LAIT, K\xdcHNE\xd6 OK";
    Add(mixed);
    Open();
    const struct {
        const char* text;
        WORD options;
        std::vector<WORD> ids;
    } cases[] = {
        {"m\xc3\xbcller", SF_SEARCH_INDEX, {1, 2}},
        {"M\xc3\xbcller", SF_SEARCH_INDEX | SF_MATCH_CASE, {2}},
        {"M\xc3\x9cller", SF_SEARCH_INDEX | SF_MATCH_CASE, {1}},
        {"caf\xc3\xa9", SF_SEARCH_INDEX, {1, 2, 3}},
        {"\xc3\xa9 au lait, k\xc3\xbchne\xc3\xb6 o", SF_SEARCH_INDEX, {3}},
        {"\xc3\xa9 au lait", SF_SEARCH_INDEX | SF_MATCH_CASE, {}},
        // Each field alone: a string across the end of one and the start of
        // the next is not found.
        {"thjo", SF_SEARCH_INDEX, {}},
        {"jones", SF_SEARCH_INDEX, {3}},
        {"Jones", SF_SEARCH_INDEX | SF_MATCH_CASE, {3}},
        {"jones", SF_SEARCH_INDEX | SF_MATCH_CASE, {}},
    };
    for (const auto& c : cases) {
        FindDocuments(c.text, c.options);
        EXPECT_EQ(HitIds(), c.ids) << c.text;
        FreeHitList();
    }
}

// ---- The walk -------------------------------------------------------------

class Walk : public TestFolder {
protected:
    void SetUp() override
    {
        TestFolder::SetUp();
        DocFixture a;  // 1: found by its To field and its text
        a.fileName = "LETTER  DOC ";
        a.to = "SMITH";
        a.bytes = "Dear Smith\n";
        Add(a);
        DocFixture b;  // 2: by its text only
        b.bytes = "to smith, from me\n";
        Add(b);
        DocFixture c;  // 3: deleted, found by nothing
        c.to = "Smith";
        c.bytes = "smith\n";
        c.flags = FLAG_DELETED;
        Add(c);
        DocFixture d;  // 4: External Volume, by index only
        d.subject = "Smith report";
        d.bytes = "ARCHIVE1:\\SMITH\\";
        d.flags = FLAG_EXTERNAL;
        Add(d);
        DocFixture e;  // 5: External Volume, text only would match
        e.bytes = "ARCHIVE1:\\SMITH\\";
        e.flags = FLAG_EXTERNAL;
        Add(e);
        DocFixture f;  // 6: by its file name
        f.fileName = "SMITHS  TXT ";
        f.bytes = "nothing\n";
        Add(f);
        Open();
    }
};

struct WalkCase {
    const char* name;
    const char* text;
    WORD options;
    std::vector<WORD> ids;
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

const WalkCase walkCases[] = {
    {"index and text", "Smith", SF_SEARCH_INDEX | SF_SEARCH_TEXT, {1, 2, 4, 6}},
    {"index only", "smith", SF_SEARCH_INDEX, {1, 4, 6}},
    {"text only", "smith", SF_SEARCH_TEXT, {1, 2}},
    {"index with case", "Smith", SF_SEARCH_INDEX | SF_MATCH_CASE, {4}},
    {"neither", "smith", 0, {}},
    {"an empty string finds every document not deleted by its name", "", SF_SEARCH_INDEX, {1, 2, 4, 5, 6}},
    {"the file name as stored, blanks and all", "letter  doc", SF_SEARCH_INDEX, {1}},
    {"no date, size or ID is searched", "1", SF_SEARCH_INDEX, {}},
};

class WalkCases : public Walk, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkCases, HitsInDocListOrder)
{
    const WalkCase& c = GetParam();
    EXPECT_EQ(FindDocuments(c.text, c.options), (int)c.ids.size());
    EXPECT_EQ(HitIds(), c.ids);
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkCases, ::testing::ValuesIn(walkCases));

TEST_F(Walk, EachFindStartsAfresh)
{
    FindDocuments("smith", SF_SEARCH_INDEX);
    FindDocuments("nothing", SF_SEARCH_TEXT);
    EXPECT_EQ(HitIds(), (std::vector<WORD>{6}));
    FindDocuments("absent", SF_SEARCH_TEXT);
    EXPECT_EQ(hitList.head, 0u);
    EXPECT_EQ(hitList.tail, 0u);
}

// A hit that cannot be allocated is reported; the document still counts and
// the walk goes on.
TEST_F(Walk, FailedHitCountsAndTheWalkGoesOn)
{
    KernelFailAllocAt(1);
    EXPECT_EQ(FindDocuments("smith", SF_SEARCH_INDEX), 3);
    EXPECT_EQ(HitIds(), (std::vector<WORD>{4, 6}));
    ASSERT_EQ(ConsoleMessageBoxes().size(), 1u);
    EXPECT_EQ(ConsoleMessageBoxes()[0].text, "Crash Search:?Local Alloc Failed -  1.");
}

// The box of a failed hit in a search of the texts, which reads under the
// folder's shared lock, comes up only once that lock is gone: a writer
// filing into the folder meanwhile never waits for the user.
bool lockFreeAtBox;
std::string searchedFolder;

void NoteWhetherTheLockIsFree(const char*)
{
    int fd = open(searchedFolder.c_str(), O_RDONLY | O_CLOEXEC);
    lockFreeAtBox = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
}

TEST_F(Walk, AFailedHitOfATextSearchIsToldOnceTheLockIsGone)
{
    searchedFolder = dir + "/F.KOV";
    lockFreeAtBox = false;
    ConsoleWatchMessageBoxes(NoteWhetherTheLockIsFree);
    KernelFailAllocAt(1);
    EXPECT_EQ(FindDocuments("smith", SF_SEARCH_TEXT), 2);
    KernelResetFaults();
    ASSERT_EQ(ConsoleMessageBoxes().size(), 1u);
    EXPECT_TRUE(lockFreeAtBox);
    ConsoleWatchMessageBoxes(nullptr);
}

TEST_F(Walk, FreedHitListLeavesNoBlocks)
{
    int before = KernelLiveBlocks();
    FindDocuments("", SF_SEARCH_INDEX);
    EXPECT_EQ(KernelLiveBlocks(), before + 5);
    FreeHitList();
    EXPECT_EQ(KernelLiveBlocks(), before);
}

// The allocation sweep of a search: each hit's allocation fails in turn;
// every time the failure is shown once, the document still counts, the other
// hits are kept, and freeing the list leaves no block.
TEST_F(Walk, EveryHitAllocationFailingInTurn)
{
    FindDocuments("", SF_SEARCH_INDEX);
    const std::vector<WORD> all = HitIds();
    FreeHitList();
    const int before = KernelLiveBlocks();
    int n = 1;
    for (; n < 100; n++) {
        ConsoleResetMessageBoxes();
        KernelFailAllocAt(n);
        int found = FindDocuments("", SF_SEARCH_INDEX);
        KernelResetFaults();
        EXPECT_EQ(found, (int)all.size()) << n;
        if (ConsoleMessageBoxes().empty()) {
            EXPECT_EQ(HitIds(), all);
            FreeHitList();
            break;
        }
        ASSERT_EQ(ConsoleMessageBoxes().size(), 1u) << n;
        EXPECT_EQ(ConsoleMessageBoxes()[0].text, "Crash Search:?Local Alloc Failed -  1.") << n;
        std::vector<WORD> kept = all;
        kept.erase(kept.begin() + (n - 1));
        EXPECT_EQ(HitIds(), kept) << n;
        FreeHitList();
        EXPECT_EQ(KernelLiveBlocks(), before) << n;
    }
    EXPECT_EQ(n, (int)all.size() + 1);
}

}  // namespace
