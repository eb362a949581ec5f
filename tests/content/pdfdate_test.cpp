// The day a PDF was made, from its Info CreationDate or its XMP
// xmp:CreateDate: the written forms and their zones, placed in local time
// (here one hour east of UTC), and the dates a PDF cannot have been made on.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

struct DateCase {
    std::string text;
    int year, month, day;  // full year; 0 when no date is taken
};

void ExpectDate(const DateCase& c, bool taken, const struct tm& local)
{
    SCOPED_TRACE(c.text);
    ASSERT_EQ(taken, c.year != 0);
    if (!taken) return;
    EXPECT_EQ(local.tm_year + 1900, c.year);
    EXPECT_EQ(local.tm_mon + 1, c.month);
    EXPECT_EQ(local.tm_mday, c.day);
}

TEST(PdfDate, WrittenFormsAndZonesGiveTheLocalDay)
{
    ScopedZone zone("CET-1");  // one hour east of UTC, without summer time
    const DateCase cases[] = {
        {"D:20240312", 2024, 3, 12},
        {"D:20240312101500+01'00'", 2024, 3, 12},
        // 01:30 UTC on the 13th, 02:30 here.
        {"D:20240312233000-02'00'", 2024, 3, 13},
        // 19:30 UTC on the 11th, 20:30 here.
        {"D:20240312003000+05'00'", 2024, 3, 11},
        {"D:20240312233000Z", 2024, 3, 13},
        {"D:20240312230000Z00'00'", 2024, 3, 13},
        {"D:20240312225959Z", 2024, 3, 12},
        // A time without a zone is the writer's own: the day as written.
        {"D:20240312233000", 2024, 3, 12},
        {"D:2024031223", 2024, 3, 12},
        // The forms writers leave: no D:, no quotes, no closing quote, the
        // hours alone.
        {"20240312101500+0100", 2024, 3, 12},
        {"D:20231231233000-01'00", 2024, 1, 1},
        {"D:20240312233000+01", 2024, 3, 12},
        {"  D:20240312101500+01'00'  ", 2024, 3, 12},
        {"D:20240229", 2024, 2, 29},
        {"D:19930101", 1993, 1, 1},
        // XMP's ISO 8601.
        {"2024-03-12T23:30:00.25-02:00", 2024, 3, 13},
        {"2024-03-12T10:15+01:00", 2024, 3, 12},
        {"2024-03-12", 2024, 3, 12},
        {"2024-03-12T23:30:00Z", 2024, 3, 13},
    };
    for (const DateCase& c : cases) {
        struct tm local = {};
        ExpectDate(c, ParsePdfDate(c.text.c_str(), &local), local);
    }
}

TEST(PdfDate, NoDateIsTakenFromWhatIsNoDayAPdfWasMadeOn)
{
    ScopedZone zone("CET-1");
    time_t now = time(nullptr);
    struct tm today;
    localtime_r(&now, &today);
    char todayText[32], ahead[32];
    std::snprintf(todayText, sizeof todayText, "D:%04d%02d%02d", today.tm_year + 1900, today.tm_mon + 1,
                  today.tm_mday);
    std::snprintf(ahead, sizeof ahead, "D:%04d0101", today.tm_year + 1902);
    const DateCase cases[] = {
        {"", 0, 0, 0},
        {"D:", 0, 0, 0},
        {"yesterday", 0, 0, 0},
        {"D:2024", 0, 0, 0},    // no day
        {"D:202403", 0, 0, 0},  // no day
        {"2024-03", 0, 0, 0},
        {"2024-3-12", 0, 0, 0},
        {"D:20240230", 0, 0, 0},
        {"D:20230229", 0, 0, 0},
        {"D:20241312", 0, 0, 0},
        {"D:20240012", 0, 0, 0},
        {"D:20240300", 0, 0, 0},
        {"D:20240312251500", 0, 0, 0},
        {"D:20240312106000", 0, 0, 0},
        {"D:20240312101500+25'00'", 0, 0, 0},
        {"D:20240312101500+01'00'junk", 0, 0, 0},
        {"D:20240312101500Z05'00'", 0, 0, 0},
        {"D:20240312101500 +01'00'", 0, 0, 0},
        // A broken writer's zero, the DOS epoch, Distiller's year 19124.
        {"D:19700101000000Z", 0, 0, 0},
        {"D:19700101000000+00'00'", 0, 0, 0},
        {"D:19800101000000", 0, 0, 0},
        {"D:191240312101500", 0, 0, 0},
        {"D:18991231", 0, 0, 0},
        {"D:19921231", 0, 0, 0},
        {"D:29990101", 0, 0, 0},
        {ahead, 0, 0, 0},
        {todayText, today.tm_year + 1900, today.tm_mon + 1, today.tm_mday},
    };
    for (const DateCase& c : cases) {
        struct tm local = {};
        local.tm_mday = 77;
        bool taken = ParsePdfDate(c.text.c_str(), &local);
        ExpectDate(c, taken, local);
        if (!taken) {
            EXPECT_EQ(local.tm_mday, 77) << c.text;
        }
    }
}

struct PdfDateCase {
    const char* what;
    std::string info;  // the CreationDate token, "" for none
    std::string xmp;   // the packet, "" for none
    int year, month, day;
};

class PdfDateFields : public ContentDirTest {};

TEST_F(PdfDateFields, InfoElseXmpDatesThePdf)
{
    ScopedZone zone("CET-1");
    const PdfDateCase cases[] = {
        {"Info", PdfLiteral("D:20240312233000-02'00'"), "", 2024, 3, 13},
        {"Info in UTF-16", PdfUtf16("D:20240312101500+01'00'"), "", 2024, 3, 12},
        {"XMP element", "", XmpCreateDate("2024-03-12T10:15:00+01:00", false), 2024, 3, 12},
        {"XMP attribute", "", XmpCreateDate("2024-03-12T23:30:00-02:00", true), 2024, 3, 13},
        {"Info wins over XMP", PdfLiteral("D:20240101"), XmpCreateDate("2024-03-12", false), 2024, 1, 1},
        {"a garbage Info date", PdfLiteral("last Tuesday"), "", 0, 0, 0},
        {"a date of another type", "20240312", "", 0, 0, 0},
        {"none", "", "", 0, 0, 0},
    };
    for (const PdfDateCase& c : cases) {
        SCOPED_TRACE(c.what);
        PdfSpec spec;
        spec.pageLines = {"Invoice of 12 March 2024"};
        spec.infoTitle = PdfLiteral("Invoice 118");
        spec.infoCreationDate = c.info;
        spec.xmp = c.xmp;
        std::string pdf = MakePdf(spec);
        ContentFields fields;
        EXPECT_EQ(ReadContentFields((const unsigned char*)pdf.data(), pdf.size(), &fields), 1);
        // The date never costs the other fields.
        EXPECT_STREQ(fields.subject, "Invoice 118");
        ExpectDate({c.what, c.year, c.month, c.day}, fields.dated != 0, fields.made);
    }
}

TEST_F(PdfDateFields, OfficeFilesAndDamagedPdfsAreNotDated)
{
    ScopedZone zone("CET-1");
    ContentFields fields;
    std::string docx = MakeDocx({{"x"}}, "Lease", "", "Anna Berg", dir);
    ReadContentFields((const unsigned char*)docx.data(), docx.size(), &fields);
    EXPECT_EQ(fields.dated, 0);
    std::string damaged = "%PDF-1.4\n/CreationDate (D:20240312)\n";
    ReadContentFields((const unsigned char*)damaged.data(), damaged.size(), &fields);
    EXPECT_EQ(fields.dated, 0);
}

}  // namespace
