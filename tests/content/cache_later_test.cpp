// The cache filled for a document just filed, on a worker of its own: the
// text a later search or view asks for is found made, and only the costly
// kinds are kept.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "content/content.h"
#include "fixtures.h"
#include "platform/kernel/kernel.h"
#include "search/search.h"

namespace {

class CacheLaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("content-later");
        cache.reset(new ScopedEnv("XDG_CACHE_HOME", (dir + "/cache").c_str()));
        wininiPath.reset(new ScopedEnv("QUORVANE_WININI", (dir + "/WIN.INI").c_str()));
    }
    void TearDown() override
    {
        WaitForTextCache();
        cache.reset();
        wininiPath.reset();
        RemoveTree(dir);
    }
    // A stand-in folder file: 300 bytes of header before the document.
    std::string Folder(const std::string& document)
    {
        std::string path = dir + "/F.KOV";
        WriteFile(path, std::string(300, 'x') + document + std::string(40, '\0'));
        return path;
    }
    std::string dir;
    std::unique_ptr<ScopedEnv> cache, wininiPath;
};

TEST_F(CacheLaterTest, NewDocumentsTextIsFoundInTheCache)
{
    PdfSpec spec;
    spec.pageLines = {"Quarterly invoice for the garden works"};
    std::string pdf = MakePdf(spec);
    std::string docx = MakeDocx({{"The warehouse lease"}}, "", "", "", dir);
    std::string folder = Folder(pdf + docx);
    FillTextCacheLater(folder.c_str(), 300, (DWORD)pdf.size());
    FillTextCacheLater(folder.c_str(), 300 + (DWORD)pdf.size(), (DWORD)docx.size());
    WaitForTextCache();

    TextOptions options = ProfileTextOptions();
    unsigned long loads = ContentCountsNow().pdfLoads;
    DocumentText text = CachedTextOf(pdf, options);
    EXPECT_EQ(text.fromCache, 1);
    EXPECT_NE(text.text.find("Quarterly invoice"), std::string::npos);
    EXPECT_EQ(ContentCountsNow().pdfLoads, loads);
    EXPECT_EQ(CachedTextOf(docx, options).fromCache, 1);
}

TEST_F(CacheLaterTest, PlainAndUnreadableDocumentsLeaveNoEntry)
{
    std::string folder = Folder("Dear Anna,\nthe lease.\n");
    FillTextCacheLater(folder.c_str(), 300, 22);
    // Bytes the folder file does not hold, and a folder that is gone.
    FillTextCacheLater(folder.c_str(), 300, 1 << 20);
    FillTextCacheLater((dir + "/NONE.KOV").c_str(), 0, 100);
    WaitForTextCache();
    EXPECT_TRUE(ListDir(TextCacheDirectory(ProfileTextOptions())).empty());
}

// The program ends while the worker reads a scan: the scan's text is
// finished and kept, the documents not yet begun are given up, and nothing
// is torn down under the worker (the end waits for it).
TEST_F(CacheLaterTest, QuittingDuringASlowTextFinishesItAndGivesUpTheRest)
{
    std::string scan = EncodePng(RenderTextImage("Quarterly invoice for the garden works"));
    PdfSpec first, second;
    first.pageLines = {"The warehouse lease"};
    second.pageLines = {"The boiler service"};
    std::string a = MakePdf(first), b = MakePdf(second);
    std::string folder = Folder(scan + a + b);
    DWORD at = 300;
    EXPECT_EXIT(
        {
            unsigned long read = ContentCountsNow().ocrImages;
            FillTextCacheLater(folder.c_str(), at, (DWORD)scan.size());
            FillTextCacheLater(folder.c_str(), at + (DWORD)scan.size(), (DWORD)a.size());
            FillTextCacheLater(folder.c_str(), at + (DWORD)(scan.size() + a.size()), (DWORD)b.size());
            // Polled until the worker is at the scan's OCR.
            auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (ContentCountsNow().ocrImages == read) {
                if (std::chrono::steady_clock::now() > giveUp) _exit(3);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // As the program ends once its window procedure has returned.
            RunProgramEnd();
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    TextOptions options = ProfileTextOptions();
    DocumentText t = CachedTextOf(scan, options);
    EXPECT_EQ(t.fromCache, 1);
    EXPECT_NE(t.text.find("invoice"), std::string::npos) << t.text;
    EXPECT_EQ(CachedTextOf(a, options).fromCache, 0);
    EXPECT_EQ(CachedTextOf(b, options).fromCache, 0);
}

// Once stopped, the worker takes no more documents.
TEST_F(CacheLaterTest, AStoppedWorkerTakesNoMoreDocuments)
{
    PdfSpec spec;
    spec.pageLines = {"Quarterly invoice for the garden works"};
    std::string pdf = MakePdf(spec);
    std::string folder = Folder(pdf);
    EXPECT_EXIT(
        {
            StopTextCache();
            FillTextCacheLater(folder.c_str(), 300, (DWORD)pdf.size());
            WaitForTextCache();
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(ListDir(TextCacheDirectory(ProfileTextOptions())).empty());
}

}  // namespace
