// The cache filled for a document just filed, on a worker of its own: the
// text a later search or view asks for is found made, and only the costly
// kinds are kept.
#include <gtest/gtest.h>

#include <memory>

#include "content/content.h"
#include "fixtures.h"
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

}  // namespace
