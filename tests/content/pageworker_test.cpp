// The viewer's page worker: a document's page drawn on a thread of its own
// from the folder file, its pages counted, its words read after it, and the
// job asked for last drawn in place of those that waited.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "fixtures.h"
#include "search/search.h"
#include "tests/content/contentdir.h"

namespace {

// Drives the page worker from outside: a test queues jobs with DrawPageLater, waits until the
// worker is idle, then takes the finished results and checks their number, order and contents. The
// jobs point into one file that the fixture writes, where a two-page PDF starts at byte 1000 and a
// short plain text follows it. The worker, its results and this counter outlive a single test, so
// the fixture empties them around each one. A result is matched to its job by the ticket, which
// comes back unchanged.
std::atomic<int> readyCalls{0};

// Handed to the worker as its callback; the counter is atomic because the call may come from
// another thread than the test's.
void CountReady(void*)
{
    readyCalls++;
}

class PageWorkerTest : public ContentDirTest {
protected:
    void SetUp() override
    {
        ContentDirTest::SetUp();
        readyCalls = 0;
        // Drops results an earlier test left, which would otherwise be counted among this one's.
        TakeDrawnPages();
        PdfSpec spec;
        spec.pageLines = {"Dear Mrs Smith", "The second page"};
        pdf = MakePdf(spec);
        // The document stands inside the file, as in a folder.
        folderPath = dir + "/FOLDER.KOV";
        WriteFile(folderPath, std::string(1000, 'x') + pdf + "\x1a" + "plain text, no pages\n");
    }
    void TearDown() override
    {
        // The wait must come first: a job still running would add its result after the take, and
        // could still be reading the folder file while the base class tears down.
        WaitForPageWorker();
        TakeDrawnPages();
        ContentDirTest::TearDown();
    }
    // A plain job for one page of the PDF; count, words and next are left for the test to set.
    PageJob Job(unsigned ticket, int page)
    {
        PageJob job;
        job.ticket = ticket;
        job.folderPath = folderPath;
        job.dataPos = 1000;
        job.size = (DWORD)pdf.size();
        // The name as a DOS directory holds it: eight characters padded with blanks, then three of
        // extension.
        job.fileName = "LETTER  PDF";
        job.page = page;
        job.dpi = 50;
        job.options = options;
        return job;
    }
    // Taking also empties the worker's store, so each call returns only what finished since the
    // last take.
    std::vector<PageResult> Finished()
    {
        WaitForPageWorker();
        return TakeDrawnPages();
    }
    std::string pdf, folderPath;
};

bool HasWord(const ViewPage& page, const std::string& text)
{
    for (const PageWord& word : page.words)
        if (word.text == text) return true;
    return false;
}

}  // namespace

TEST_F(PageWorkerTest, CountsDrawsAndThenReadsTheWordsOfThePageAsked)
{
    PageJob job = Job(5, 2);
    job.count = true;
    job.words = true;
    DrawPageLater(job, CountReady, nullptr);
    std::vector<PageResult> results = Finished();
    // One job gives two results: the drawing with the page count, then the words, each announced
    // by its own callback.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(readyCalls, 2);
    const PageResult& drawn = results[0];
    EXPECT_EQ(drawn.ticket, 5u);
    EXPECT_EQ(drawn.pages, 2);
    ASSERT_TRUE(drawn.drawn) << drawn.error;
    EXPECT_EQ(drawn.page.page, 2);
    EXPECT_EQ(drawn.page.dpi, 50);
    EXPECT_EQ(drawn.page.dataPos, 1000u);
    EXPECT_FALSE(drawn.page.wordsRead);
    EXPECT_TRUE(drawn.page.words.empty());
    // A letter page at 50 dpi.
    EXPECT_NEAR(drawn.page.width, 425, 10);
    // DIB rows are padded to four bytes: 425 pixels of 24 bits take 1,275 bytes, stored as 1,276.
    EXPECT_EQ(drawn.page.dib.size(), DIB_ROW_BYTES(drawn.page.width, 24) * (size_t)drawn.page.height);
    const PageResult& words = results[1];
    // -2 means that this result carries no count, unlike 0, which means a document without pages.
    EXPECT_EQ(words.pages, -2);
    ASSERT_TRUE(words.drawn) << words.error;
    EXPECT_TRUE(words.page.wordsRead);
    EXPECT_TRUE(HasWord(words.page, "second")) << words.page.words.size();
    EXPECT_FALSE(HasWord(words.page, "Smith"));
}

TEST_F(PageWorkerTest, ADocumentWithoutPagesOrThatCannotBeReadIsToldAndNotDrawn)
{
    struct Case {
        const char* what;
        DWORD dataPos, size;
        int page;
        const char* path;
        int pages;
    } cases[] = {
        {"plain text", 1001, 0, 1, nullptr, 0},
        {"a page past the last", 1000, 0, 3, nullptr, 2},
        {"no folder file", 1000, 0, 1, "/nonexistent/FOLDER.KOV", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageJob job = Job(1, c.page);
        job.count = true;
        // Any dataPos but 1000 in the table selects the plain text, whose place depends on the
        // PDF's length: it lies past the PDF and the one 0x1A byte, and is 21 bytes long with its
        // line feed.
        if (c.dataPos != 1000) {
            job.dataPos = 1000 + (DWORD)pdf.size() + 1;
            job.size = 21;
        }
        if (c.path) job.folderPath = c.path;
        DrawPageLater(job, CountReady, nullptr);
        std::vector<PageResult> results = Finished();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].pages, c.pages);
        EXPECT_FALSE(results[0].drawn);
        EXPECT_TRUE(results[0].page.dib.empty());
        if (c.pages != 0) {
            EXPECT_NE(results[0].error.find("LETTER"), std::string::npos) << results[0].error;
        }
    }
}

TEST_F(PageWorkerTest, TheJobAskedForLastIsDrawnAndThoseThatWaitedAreNot)
{
    // Even tickets ask for page 1 and odd ones for page 2, so ticket 20 must come back with page 1
    // and cannot be confused with 19.
    for (unsigned ticket = 1; ticket <= 20; ticket++) DrawPageLater(Job(ticket, 1 + ticket % 2), nullptr, nullptr);
    std::vector<PageResult> results = Finished();
    ASSERT_FALSE(results.empty());
    // At most the job under way when the others came, then the last.
    EXPECT_LE(results.size(), 3u);
    EXPECT_EQ(results.back().ticket, 20u);
    EXPECT_EQ(results.back().page.page, 1);
    EXPECT_TRUE(results.back().drawn);
}

TEST_F(PageWorkerTest, StoppingWaitsForTheJobUnderWayAndALaterJobStartsAgain)
{
    DrawPageLater(Job(1, 1), nullptr, nullptr);
    StopPageWorker();
    // A stopped worker leaves no result behind, so the one result taken below can only be that of
    // ticket 2.
    EXPECT_TRUE(TakeDrawnPages().empty());
    DrawPageLater(Job(2, 2), nullptr, nullptr);
    std::vector<PageResult> results = Finished();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ticket, 2u);
    EXPECT_TRUE(results[0].drawn);
}

TEST_F(PageWorkerTest, ADocumentsBytesAreReadOnceForItsPagesUntilItIsLetGo)
{
    PageJob first = Job(1, 1);
    first.count = true;
    DrawPageLater(first, nullptr, nullptr);
    ASSERT_TRUE(Finished().at(0).drawn);
    // The folder changes under the worker: the pages still come from the
    // bytes it read.
    WriteFile(folderPath, std::string(4000, 'z'));
    // Same path, position and size as the first job, so the bytes already held serve it.
    DrawPageLater(Job(2, 2), nullptr, nullptr);
    std::vector<PageResult> held = Finished();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(held[0].drawn) << held[0].error;
    // Once the document is let go, the next job has to read the file again and finds only the
    // overwritten bytes.
    ForgetPageDocument();
    DrawPageLater(Job(3, 2), nullptr, nullptr);
    std::vector<PageResult> read = Finished();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(read[0].drawn);
    EXPECT_NE(read[0].error.find("LETTER"), std::string::npos) << read[0].error;
}

TEST_F(PageWorkerTest, ThePageAfterIsDrawnAheadWhileNothingNewerIsAsked)
{
    PageJob job = Job(4, 1);
    job.next = 2;
    DrawPageLater(job, nullptr, nullptr);
    std::vector<PageResult> results = Finished();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].page.page, 1);
    EXPECT_EQ(results[1].page.page, 2);
    EXPECT_TRUE(results[1].drawn);
    EXPECT_EQ(results[1].ticket, 4u);
    // The page drawn ahead shares the ticket of its job but brings no count.
    EXPECT_EQ(results[1].pages, -2);
    // A page ahead past the last is not there to draw: nothing more comes.
    job.page = 2;
    // Asked for directly, page 3 would give a result with an error; as the page ahead it gives
    // none.
    job.next = 3;
    DrawPageLater(job, nullptr, nullptr);
    EXPECT_EQ(Finished().size(), 1u);
}
