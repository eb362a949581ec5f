// The text of many documents on every core: each document's own text comes
// back under its own number, an unreadable one says so, and a cancel stops
// the walk.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <algorithm>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

// Walks forty small documents with MakeManyDocumentTexts, which asks one callback for the bytes of
// a number and hands the finished text to another under the same number. SetUp writes each
// document's number into its words, 1000 for the first and 1039 for the last, and makes every
// third a .docx among PDFs, so a text under the wrong number shows. One test fails a read and
// walks twice to see the cache; the other cancels from inside the receiver.
class ManyTest : public ContentDirTest {
protected:
    void SetUp() override
    {
        ContentDirTest::SetUp();
        for (int i = 0; i < 40; i++) {
            PdfSpec spec;
            spec.pageLines = {"Invoice number " + std::to_string(1000 + i)};
            docs.push_back(i % 3 == 2
                               ? MakeDocx({{"Letter number " + std::to_string(1000 + i)}}, "", "", "", dir)
                               : MakePdf(spec));
        }
    }
    std::vector<std::string> docs;
};

TEST_F(ManyTest, EachDocumentGetsItsOwnText)
{
    std::map<size_t, DocumentText> texts;
    auto read = [&](size_t i, std::vector<unsigned char>* bytes) {
        // A return of 0 with errno set reports an unreadable document; the message for EIO comes
        // back through DocumentTextReason below.
        if (i == 7) {
            errno = EIO;
            return 0;
        }
        bytes->assign(docs[i].begin(), docs[i].end());
        return 1;
    };
    // The map has no lock, so this relies on texts being handed over one at a time. A number
    // received twice makes emplace return false.
    auto receive = [&](size_t i, const DocumentText& t) { EXPECT_TRUE(texts.emplace(i, t).second) << i; };
    // The count includes the document that could not be read.
    EXPECT_EQ(MakeManyDocumentTexts(docs.size(), read, receive, options), docs.size());
    ASSERT_EQ(texts.size(), docs.size());
    for (size_t i = 0; i < docs.size(); i++) {
        SCOPED_TRACE(i);
        if (i == 7) {
            EXPECT_EQ(texts[i].status, TEXT_FAILED);
            EXPECT_EQ(texts[i].reason, "unreadable");
            EXPECT_EQ(texts[i].failure, TEXT_FAILURE_UNREAD);
            EXPECT_EQ(DocumentTextReason(texts[i]), "unreadable: Input/output error");
            continue;
        }
        ASSERT_EQ(texts[i].status, TEXT_MADE) << texts[i].reason;
        EXPECT_NE(texts[i].text.find("number " + std::to_string(1000 + i)), std::string::npos)
            << texts[i].text;
    }
    // A second walk finds everything in the cache.
    unsigned long loads = ContentCountsNow().pdfLoads;
    int cached = 0;
    MakeManyDocumentTexts(
        docs.size(), read, [&](size_t, const DocumentText& t) { cached += t.fromCache; }, options);
    EXPECT_EQ(ContentCountsNow().pdfLoads, loads);
    // 39 of 40: the failed read left nothing to cache.
    EXPECT_EQ(cached, (int)docs.size() - 1);
}

TEST_F(ManyTest, ACancelStopsHandingOutDocuments)
{
    // Atomic because the workers look at it while the receiver sets it.
    std::atomic<int> cancel{0};
    size_t seen = 0;
    auto read = [&](size_t i, std::vector<unsigned char>* bytes) {
        bytes->assign(docs[i].begin(), docs[i].end());
        return 1;
    };
    size_t received = MakeManyDocumentTexts(
        docs.size(), read,
        [&](size_t, const DocumentText&) {
            seen++;
            cancel = 1;
        },
        options, &cancel);
    EXPECT_EQ(received, seen);
    EXPECT_GE(received, 1u);
    // No more than one document per worker was under way when it stopped.
    EXPECT_LE(received, std::max(1u, std::thread::hardware_concurrency()));
    // With no documents neither callback has anything to do and the count is 0.
    EXPECT_EQ(MakeManyDocumentTexts(
                  0, read, [](size_t, const DocumentText&) {}, options),
              0u);
}

}  // namespace
