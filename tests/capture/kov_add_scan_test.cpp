// kov add of a scan: dated by the first date its page gives and named by
// its subject line or title, read by the program's own OCR from a page made
// with ImageMagick; a page without a date keeps its file's time, and the
// options still win.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture_fixture.h"
#include "tests/support/files.h"
#include "tests/support/kovrun.h"
#include "tests/support/scans.h"

namespace {

// The tab-separated fields of a kov list --format=tsv row.
std::vector<std::string> Fields(const std::string& row)
{
    std::vector<std::string> fields;
    std::stringstream in(row);
    for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
    return fields;
}

class KovAddScan : public ScratchFiles {
protected:
    void SetUp() override
    {
        ScratchFiles::SetUp();
        cache.reset(new ScopedEnv("XDG_CACHE_HOME", (dir + "/cache").c_str()));
        ASSERT_EQ(RunKov(dir, {"new", "F.KOV"}).status, 0);
    }
    void TearDown() override
    {
        cache.reset();
        ScratchFiles::TearDown();
    }
    // The page made into `name`, dated 15 June 1993 at noon as a scanner
    // would have left it then; false when it cannot be made here.
    bool Scan(const std::string& name, const std::string& text)
    {
        std::string why = MakeScan(dir + "/" + name, text);
        if (!why.empty()) {
            skipped = why;
            return false;
        }
        EXPECT_TRUE(DateFile(dir + "/" + name, 1993, 6, 15));
        return true;
    }
    // Files `name` and answers its date and Subject as kov list gives them.
    std::pair<std::string, std::string> FileAndList(const std::string& name,
                                                    const std::vector<std::string>& options = {})
    {
        std::vector<std::string> add = {"add", "F.KOV", name};
        add.insert(add.end(), options.begin(), options.end());
        KovResult added = RunKov(dir, add);
        EXPECT_EQ(added.status, 0) << added.err;
        KovResult listed = RunKov(dir, {"list", "F.KOV", "--format=tsv"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::string last = listed.out.substr(0, listed.out.size() - 1);
        last = last.substr(last.rfind('\n') + 1);
        std::vector<std::string> f = Fields(last);
        if (f.size() < 7) return {"", ""};
        return {f[3], f[6]};
    }
    size_t CachedTexts()
    {
        size_t n = 0;
        std::error_code e;
        for (std::filesystem::directory_iterator i(dir + "/cache/quorvane/text", e), end; !e && i != end;
             i.increment(e))
            n += i->path().filename().string().size() == 32;
        return n;
    }
    std::unique_ptr<ScopedEnv> cache;
    std::string skipped;
};

struct ScanCase {
    const char* what;
    const char* name;
    const char* page;
    const char* date;  // as kov list --format=tsv gives it
    const char* subject;
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.what;
}

const ScanCase scanCases[] = {
    {"a letter's date line and Re: line", "letter.png",
     "Green Gardens Ltd\n14 Mill Lane, Oxford\n\nOxford, 12 March 2024\n\n"
     "Re: Quarterly invoice for the garden works\n\nDear Mr Smith,\nplease find the invoice enclosed.",
     "2024-03-12", "Quarterly invoice for the garden works"},
    {"a faxed notice, its title the first line that reads as one", "notice.tif",
     "Oxford City Council\nCouncil Tax Bill\nIssued 04.11.2024\nAccount 4711\nPayable by 01.12.2024",
     "2024-11-04", "Oxford City Council"},
    {"a page without a date keeps the file's time", "notes.png",
     "Notes from the garden meeting\nBring tools and gloves\nTotal 12.50", "1993-06-15",
     "Notes from the garden meeting"},
};

class KovAddScans : public KovAddScan, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(KovAddScans, TakeTheirDateAndSubjectFromTheirText)
{
    const ScanCase& c = GetParam();
    if (!Scan(c.name, c.page)) GTEST_SKIP() << skipped;
    std::pair<std::string, std::string> listed = FileAndList(c.name);
    EXPECT_EQ(c.date, listed.first);
    EXPECT_EQ(c.subject, listed.second);
    // The text made for the add is kept, so the search does not read the
    // page by OCR again.
    EXPECT_EQ(1u, CachedTexts());
}

INSTANTIATE_TEST_SUITE_P(Pages, KovAddScans, ::testing::ValuesIn(scanCases));

TEST_F(KovAddScan, TheOptionsWinAndThenNoTextIsMade)
{
    if (!Scan("letter.png", scanCases[0].page)) GTEST_SKIP() << skipped;
    std::pair<std::string, std::string> listed =
        FileAndList("letter.png", {"--date", "2023-01-02", "--subject", "Mine"});
    EXPECT_EQ("2023-01-02", listed.first);
    EXPECT_EQ("Mine", listed.second);
    EXPECT_EQ(0u, CachedTexts());
    // One of them given: the text fills the other.
    listed = FileAndList("letter.png", {"--subject", "Mine"});
    EXPECT_EQ("2024-03-12", listed.first);
    EXPECT_EQ("Mine", listed.second);
    listed = FileAndList("letter.png", {"--date", "2023-01-02"});
    EXPECT_EQ("2023-01-02", listed.first);
    EXPECT_EQ("Quarterly invoice for the garden works", listed.second);
}

}  // namespace
