// The text of spreadsheets and presentations as their programs write them,
// made by kov text and searched by kov search --text alike: cells of inline
// and shared strings, numbers, booleans and dates under their sheets'
// names; slides with their tables and notes; ODF cells that hold only a
// value; and zips whose members stand in any order.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "tests/content/kovfolder.h"

namespace {

// Writes small spreadsheets and presentations as XML strings, zips them and stores each in a
// folder as document 1. One parameterised test then compares the whole output of kov text with the
// expected text and searches for words that must be found and words that must not. The helpers up
// to OdfContent wrap fragments in the outer elements and namespaces of their format; the maker
// functions after them build one file each, and kCases pairs each maker with its expected text.
const char kTypes[] =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
const char kRelsHead[] =
    "<?xml version=\"1.0\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const char kOfficeRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The type is only the last word of the relationship's URI, such as worksheet or notesSlide. The
// target goes in unescaped and may be relative or start at the package root.
std::string Rel(const std::string& id, const std::string& type, const std::string& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kOfficeRel + type + "\" Target=\"" + target + "\"/>";
}

std::string Sheet(const std::string& rows)
{
    return "<?xml version=\"1.0\"?><worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// pr is raw XML placed before the sheets, where the format expects workbookPr.
std::string Workbook(const std::string& sheets, const std::string& pr = "")
{
    return "<?xml version=\"1.0\"?><workbook "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
           pr + "<sheets>" + sheets + "</sheets></workbook>";
}

// As openpyxl writes one: inline strings, a style for each kind of date,
// and two sheets whose parts are numbered against the workbook's order.
std::string InlineXlsx(const std::string& dir)
{
    // A cell's s attribute is an index into cellXfs. Styles 1 and 2 are dates, one built in and
    // one custom, and 3 is a date with a time. Style 4 has a d in its format code, but inside
    // quotes, so it is a literal letter and the cell must stay a number.
    std::string styles =
        "<?xml version=\"1.0\"?><styleSheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;d&quot;\"/></numFmts>"
        "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"22\"/><xf numFmtId=\"165\"/></cellXfs></styleSheet>";
    // Serial 45366 is 2024-03-15 and the half in 45366.5 is 12:00. The long fraction
    // 0.30000000000000004 is shown as 0.3. Warehouse is split over two runs and must join without
    // a blank. Row 3 is missing and A4 is empty, yet the expected text has neither a blank line
    // nor a leading tab there; of C4 only the stored result shows, not the formula.
    std::string accounts = Sheet(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ledger</t></is></c><c r=\"B1\"><v>1234.5</v></c>"
        "<c r=\"C1\" s=\"1\"><v>45366</v></c><c r=\"D1\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>Ware</t></r><r><t>house</t></r></is></c>"
        "<c r=\"B2\" s=\"2\"><v>45000</v></c><c r=\"C2\" s=\"3\"><v>45366.5</v></c>"
        "<c r=\"D2\" s=\"4\"><v>0.30000000000000004</v></c><c r=\"E2\" t=\"b\"><v>0</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"/><c r=\"C4\" t=\"str\"><f>A1</f><v>Formula result</v></c></row>");
    std::string stock = Sheet(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Spanners</t></is></c>"
        "<c r=\"B1\"><v>42</v></c></row>");
    // The workbook lists Accounts first, but its rId2 leads to sheet2.xml, so a reader that went
    // by part numbers would put Stock on top or swap the names. One sheet target is relative to
    // xl/ and the other starts with a slash at the package root; both forms must resolve.
    return MakeZip({{"[Content_Types].xml", kTypes, false},
                    {"xl/workbook.xml",
                     Workbook("<sheet name=\"Accounts\" sheetId=\"1\" r:id=\"rId2\"/>"
                              "<sheet name=\"Stock\" sheetId=\"2\" r:id=\"rId1\"/>"),
                     false},
                    {"xl/_rels/workbook.xml.rels",
                     std::string(kRelsHead) + Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                         Rel("rId2", "worksheet", "/xl/worksheets/sheet2.xml") +
                         Rel("rId3", "styles", "styles.xml") + "</Relationships>",
                     false},
                    {"xl/styles.xml", styles, false},
                    {"xl/worksheets/sheet1.xml", stock, false},
                    {"xl/worksheets/sheet2.xml", accounts, false}},
                   dir);
}

// As Excel writes one: shared strings (one of rich runs, one with its
// phonetic guide), dates counted from 1904, and no relationships read.
std::string SharedXlsx(const std::string& dir)
{
    // Cells point into this list by position, from 0. Entry 1 joins two runs to "Tax due", with
    // the blank kept by xml:space. Entry 2 must show its characters without the phonetic guide,
    // and no cell refers to entry 3, so its words must turn up nowhere.
    std::string strings =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>Invoice</t></si><si><r><rPr><b/></rPr><t>Tax</t></r><r><t xml:space=\"preserve\"> "
        "due</t></r></si>"
        "<si><t>\xe6\x9d\xb1\xe4\xba\xac</t><rPh sb=\"0\" eb=\"2\"><t>TOUKYOU</t></rPh></si>"
        "<si><t>Never shown</t></si></sst>";
    std::string styles =
        "<?xml version=\"1.0\"?><styleSheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"15\"/></cellXfs></styleSheet>";
    // Counted from 1904, day 40000 is 2013-07-07; counted the usual way it would be 2009-07-06, so
    // the expected date proves that the workbook's setting is used. Index 99 lies past the four
    // strings, and its cell adds nothing to the row, not even a tab.
    std::string sheet = Sheet(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"1\"><v>40000</v></c>"
        "<c r=\"C2\" t=\"s\"><v>99</v></c></row>");
    // The sheet names rId1 but the zip has no relationships part, so the sheet, strings and styles
    // must be found by their customary paths. The strings stand before the workbook and the
    // content types come last.
    return MakeZip(
        {{"xl/sharedStrings.xml", strings, false},
         {"xl/styles.xml", styles, false},
         {"xl/workbook.xml",
          Workbook("<sheet name=\"Billing\" sheetId=\"1\" r:id=\"rId1\"/>", "<workbookPr date1904=\"1\"/>"),
          false},
         {"xl/worksheets/sheet1.xml", sheet, false},
         {"[Content_Types].xml", kTypes, false}},
        dir);
}

std::string Slide(const std::string& shapes)
{
    return "<?xml version=\"1.0\"?><p:sld "
           "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:cSld><p:spTree>" +
           shapes + "</p:spTree></p:cSld></p:sld>";
}

// The placeholder is raw XML and may be empty for an ordinary shape; its type is what sets the
// notes' words apart from a slide number.
std::string Shape(const std::string& placeholder, const std::string& text)
{
    return "<p:sp><p:nvSpPr><p:nvPr>" + placeholder + "</p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>" + text +
           "</a:t></a:r></a:p></p:txBody></p:sp>";
}

std::string TableCell(const std::string& text)
{
    return "<a:tc><a:txBody><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></a:txBody></a:tc>";
}

// A .pptx of more than the first bytes a search reads, its content types
// last: a slide with a table, its notes in a part of another number.
std::string Pptx(const std::string& dir)
{
    std::string table =
        "<p:graphicFrame><a:graphic><a:graphicData><a:tbl>"
        "<a:tr>" +
        TableCell("Region") + TableCell("Total") +
        "</a:tr>"
        "<a:tr>" +
        TableCell("North") + TableCell("1200") +
        "</a:tr>"
        "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    // Of these three shapes only the body's words belong in the text. The slide number 917 occurs
    // nowhere else in the expected texts, so a search for it shows whether the placeholder was
    // left out.
    std::string notes =
        "<?xml version=\"1.0\"?><p:notes "
        "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:cSld><p:spTree>" +
        Shape("<p:ph type=\"sldImg\"/>", "") +
        Shape("<p:ph type=\"body\" idx=\"1\"/>", "Remember the auditors") +
        Shape("<p:ph type=\"sldNum\" idx=\"5\"/>", "917") + "</p:spTree></p:cSld></p:notes>";
    std::string picture;
    // A fixed pattern gives the same bytes on every run. The largest product, 99999 * 7919, is
    // about 792 million and fits an int.
    for (int i = 0; i < 100000; i++) picture += (char)((i * 7919) % 251);
    // Slide 2 lies before slide 1 in the zip, yet slide 1 must come first in the text. Its notes
    // are reached only through its relationships, by a path relative to ppt/slides, and they
    // follow its table and precede the second slide. Slide 2 has no relationships part and so no
    // notes.
    return MakeZip(
        {{"ppt/media/image1.png", picture, true},
         {"ppt/slides/slide2.xml", Slide(Shape("", "Second slide")), false},
         {"ppt/slides/slide1.xml", Slide(Shape("<p:ph type=\"title\"/>", "Budget review") + table), false},
         {"ppt/slides/_rels/slide1.xml.rels",
          std::string(kRelsHead) + Rel("rId2", "notesSlide", "../notesSlides/notesSlide7.xml") +
              "</Relationships>",
          false},
         {"ppt/notesSlides/notesSlide7.xml", notes, false},
         {"[Content_Types].xml", kTypes, false}},
        dir);
}

// Declares every prefix that the two ODF bodies use; a new prefix in a body needs its declaration
// here, or the XML is not well formed for a namespace-aware parser.
std::string OdfContent(const std::string& body)
{
    return "<?xml version=\"1.0\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\">"
           "<office:body>" +
           body + "</office:body></office:document-content>";
}

// An .ods whose cells hold values without paragraphs, repeated cells and
// rows, its mimetype last.
std::string Ods(const std::string& dir)
{
    // A cell without a paragraph shows its value attribute, such as 950.5 or TRUE; one with a
    // paragraph shows that, so 16/03/24 wins over 2024-03-16. The row of two Due cells is repeated
    // twice and gives two lines. Empty repeats must add nothing: written out, 1048570 rows of
    // 16384 cells would be some 17 billion. The two paragraphs in Notes join with a blank to "Paid
    // in full".
    std::string body =
        "<office:spreadsheet><table:table table:name=\"Budget\">"
        "<table:table-row><table:table-cell "
        "office:value-type=\"string\"><text:p>Rent</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"float\" office:value=\"950.5\"/>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-15\"/>"
        "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
        "<table:table-cell office:value-type=\"date\" "
        "office:date-value=\"2024-03-16\"><text:p>16/03/24</text:p>"
        "</table:table-cell><table:table-cell table:number-columns-repeated=\"16379\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
        "table:number-columns-repeated=\"2\" "
        "office:value-type=\"string\"><text:p>Due</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
        "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>"
        "<table:table table:name=\"Notes\"><table:table-row><table:table-cell><text:p>Paid</text:p>"
        "<text:p>in full</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet>";
    return MakeZip({{"content.xml", OdfContent(body), false},
                    {"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true}},
                   dir);
}

std::string Odp(const std::string& dir)
{
    // The page name page1 is not part of the expected text, unlike the table names of a
    // spreadsheet. Table cells are parted by a tab here too, and the notes come after the slide's
    // own words.
    std::string body =
        "<office:presentation><draw:page draw:name=\"page1\">"
        "<draw:frame><draw:text-box><text:p>Quarter plan</text:p></draw:text-box></draw:frame>"
        "<draw:frame><table:table><table:table-row><table:table-cell><text:p>Coast</text:p></"
        "table:table-cell>"
        "<table:table-cell><text:p>77</text:p></table:table-cell></table:table-row></table:table></"
        "draw:frame>"
        "<presentation:notes><draw:page-thumbnail/><draw:frame><draw:text-box><text:p>Speak slowly</text:p>"
        "</draw:text-box></draw:frame></presentation:notes></draw:page></office:presentation>";
    return MakeZip({{"mimetype", "application/vnd.oasis.opendocument.presentation", true},
                    {"content.xml", OdfContent(body), false}},
                   dir);
}

struct OfficeCase {
    const char* name;
    // A function and not ready bytes, because the zip is made in the test's directory, which is
    // not known when the table of cases is set up.
    std::string (*make)(const std::string& dir);
    const char* text;                // all that kov text shows
    // The case of letters may differ from the text, since the search ignores it.
    std::vector<std::string> found;  // words kov search --text finds
};

// Names the case in googletest's messages, which would otherwise show raw bytes.
void PrintTo(const OfficeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The text is compared whole, so each tab, line end and sheet name counts, and anything extra
// fails as well. Slides, unlike sheets, have no name line above them.
const OfficeCase kCases[] = {
    {"inline xlsx",
     InlineXlsx,
     "Accounts\n"
     "Ledger\t1234.5\t2024-03-15\tTRUE\n"
     "Warehouse\t2023-03-15\t2024-03-15 12:00\t0.3\tFALSE\n"
     "Formula result\n"
     "Stock\n"
     "Spanners\t42\n",
     {"Ledger", "warehouse", "2024-03-15", "2023-03-15", "Spanners", "Accounts", "1234.5", "formula result"}},
    {"shared xlsx",
     SharedXlsx,
     "Billing\n"
     "Invoice\tTax due\n"
     "\xe6\x9d\xb1\xe4\xba\xac\t2013-07-07\n",
     {"invoice", "tax due", "2013-07-07", "Billing"}},
    {"pptx, types last",
     Pptx,
     "Budget review\n"
     "Region\tTotal\n"
     "North\t1200\n"
     "Remember the auditors\n"
     "Second slide\n",
     {"budget review", "North", "auditors", "second slide"}},
    {"ods, mimetype last",
     Ods,
     "Budget\n"
     "Rent\t950.5\t2024-03-15\tTRUE\t16/03/24\n"
     "Due\tDue\n"
     "Due\tDue\n"
     "Notes\n"
     "Paid in full\n",
     {"rent", "950.5", "2024-03-15", "paid in full"}},
    {"odp",
     Odp,
     "Quarter plan\n"
     "Coast\t77\n"
     "Speak slowly\n",
     {"quarter plan", "coast", "speak slowly"}},
};

class OfficeText : public KovFolderTest, public ::testing::WithParamInterface<OfficeCase> {
protected:
    // The IDs that kov search --text finds, blank-separated.
    std::string Search(const std::string& word)
    {
        // The double dash ends the options, so a word that starts with a dash would still be taken
        // as the word to find.
        return FoundIds(RunKov(dir, {"search", "F.KOV", "--text", "-i", "--format=tsv", "--", word}));
    }
};

// Runs both commands on the same stored document, so a difference between what is shown and what
// is searched makes the test fail.
TEST_P(OfficeText, TextShowsAndSearchFindsEveryWord)
{
    const OfficeCase& c = GetParam();
    std::string bytes = c.make(dir);
    // Stops here if the maker returned nothing, before an empty document is added and gives
    // misleading failures.
    ASSERT_FALSE(bytes.empty());
    Add("doc", bytes);
    KovResult r = RunKov(dir, {"text", "F.KOV", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.text);
    // The folder holds one document, so a hit is its ID and a blank, and no hit is an empty
    // string.
    for (const std::string& word : c.found) EXPECT_EQ(Search(word), "1 ") << word;
    // What kov text leaves out the search does not find either.
    EXPECT_EQ(Search("xmlns"), "");
    // These last three words are hidden in the .pptx and the shared-string .xlsx alone; for the
    // other kinds the checks simply hold.
    EXPECT_EQ(Search("917"), "");
    EXPECT_EQ(Search("TOUKYOU"), "");
    EXPECT_EQ(Search("Never shown"), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, OfficeText, ::testing::ValuesIn(kCases));

}  // namespace
