// kov add and kov watch date a PDF by the day it was made, as its creation
// date gives it in local time (here one hour east of UTC); by its text when
// it names none it could have, and --date still wins.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "tests/content/kovfolder.h"

namespace {

class KovAddPdf : public KovFolderTest {
protected:
    // The date column of kov list --format=tsv for each document, in order.
    std::vector<std::string> Dates()
    {
        KovResult listed = RunKov(dir, {"list", "F.KOV", "--format=tsv"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::vector<std::string> dates;
        std::stringstream rows(listed.out);
        std::string row;
        std::getline(rows, row);  // the heading
        while (std::getline(rows, row)) {
            std::stringstream fields(row);
            std::string f;
            for (int i = 0; i < 4 && std::getline(fields, f, '\t'); i++) {
            }
            dates.push_back(f);
        }
        return dates;
    }
    ScopedZone zone{"CET-1"};
};

// A letter of 12 March 2024, made into a PDF at 23:30 on 31 March two
// hours west of UTC: 02:30 on 1 April here.
std::string Letter(const std::string& created)
{
    PdfSpec spec;
    spec.pageLines = {"Green Gardens Ltd\nInvoice date: 12 March 2024\nRe: Quarterly invoice"};
    spec.infoCreationDate = created.empty() ? "" : PdfLiteral(created);
    return MakePdf(spec);
}

TEST_F(KovAddPdf, TakesTheDayThePdfWasMade)
{
    Add("made.pdf", Letter("D:20240331233000-02'00'"));
    Add("undated.pdf", Letter(""));
    Add("garbage.pdf", Letter("D:20241345"));
    WriteFile(dir + "/given.pdf", Letter("D:20240331233000-02'00'"));
    KovResult given = RunKov(dir, {"add", "F.KOV", "given.pdf", "--date", "2023-01-02"});
    ASSERT_EQ(given.status, 0) << given.err;
    std::vector<std::string> expected = {"2024-04-01", "2024-03-12", "2024-03-12", "2023-01-02"};
    EXPECT_EQ(Dates(), expected);
}

TEST_F(KovAddPdf, TheInboxTakesItToo)
{
    ASSERT_EQ(mkdir((dir + "/in").c_str(), 0700), 0);
    WriteFile(dir + "/in/made.pdf", Letter("D:20240331233000-02'00'"));
    KovResult watched = RunKov(dir, {"watch", "in", "F.KOV", "--once", "--settle=0"});
    ASSERT_EQ(watched.status, 0) << watched.err;
    EXPECT_EQ(Dates(), std::vector<std::string>{"2024-04-01"});
}

}  // namespace
