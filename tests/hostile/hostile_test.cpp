// Hostile documents, each made here by a small generator: a TIFF whose
// directories loop, faxes of many huge pages, an image that declares
// 100000 x 100000 pixels, an .odt of repeated spaces, a .docx of many large
// headers, PDFs of many pages. Under 2 GiB of address space every command
// over them (kov text, kov search --text, kov index) ends within 30 seconds
// with a clear result, the folder stays sound, and the result is cached.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <sstream>

#include "content/content.h"
#include "tests/content/fixtures.h"
#include "tests/content/kovfolder.h"

namespace {

// ---- TIFF directories, little-endian as libtiff writes them here ----------
unsigned Get(const std::string& b, size_t at, int width)
{
    unsigned v = 0;
    for (int i = width - 1; i >= 0; i--) v = (v << 8) | (unsigned char)b[at + i];
    return v;
}

void Put(std::string* b, size_t at, unsigned v, int width)
{
    for (int i = 0; i < width; i++) (*b)[at + i] = (char)(v >> (8 * i));
}

size_t FirstDirectory(const std::string& tiff)
{
    EXPECT_EQ(tiff.compare(0, 2, "II"), 0);
    return Get(tiff, 4, 4);
}

size_t NextField(const std::string& tiff, size_t dir)
{
    return dir + 2 + Get(tiff, dir, 2) * 12;
}

// Sets the value of `tag` in the directory at `dir` to a LONG `value`.
void SetTag(std::string* tiff, size_t dir, unsigned tag, unsigned value)
{
    for (unsigned i = 0; i < Get(*tiff, dir, 2); i++) {
        size_t entry = dir + 2 + i * 12;
        if (Get(*tiff, entry, 2) != tag) continue;
        Put(tiff, entry + 2, 4, 2);
        Put(tiff, entry + 8, value, 4);
        return;
    }
    ADD_FAILURE() << "no tag " << tag;
}

// The one page of `single` `pages` times: its directory copied to the end of
// the file again and again, each copy naming the same strip. `change` may
// alter each copy.
std::string RepeatPage(const std::string& single, int pages,
                       const std::function<void(std::string*, size_t)>& change = nullptr)
{
    std::string out = single;
    size_t first = FirstDirectory(single);
    std::string dir = single.substr(first, NextField(single, first) + 4 - first);
    size_t next = NextField(out, first);
    for (int i = 1; i < pages; i++) {
        if (out.size() % 2) out.push_back('\0');
        size_t at = out.size();
        Put(&out, next, (unsigned)at, 4);
        out += dir;
        if (change) change(&out, at);
        next = NextField(out, at);
        Put(&out, next, 0, 4);
    }
    return out;
}

std::string TextPageTiff(const std::string& words)
{
    return EncodeTiffG4(RenderTextImage(words));
}

// A page of text, then a directory of 16 bits a sample that Leptonica cannot
// decode: its own reading of many pages goes back to that page for ever.
std::string LeptonicaLoopTiff()
{
    return RepeatPage(TextPageTiff("Looping fax"), 2,
                      [](std::string* t, size_t dir) { SetTag(t, dir, 258, 16); });
}

// One page whose directory names itself as the next one.
std::string SelfLoopTiff()
{
    std::string tiff = TextPageTiff("Circular fax");
    size_t first = FirstDirectory(tiff);
    Put(&tiff, NextField(tiff, first), (unsigned)first, 4);
    return tiff;
}

std::string HugeTiffPage()
{
    std::string tiff = BlankTiffG4(16, 16);
    size_t first = FirstDirectory(tiff);
    SetTag(&tiff, first, 256, 100000);
    SetTag(&tiff, first, 257, 100000);
    return tiff;
}

// ---- PNG ------------------------------------------------------------------
std::string Chunk(const char* type, const std::string& data)
{
    std::string c;
    for (int i = 3; i >= 0; i--) c.push_back((char)(data.size() >> (8 * i)));
    std::string body = std::string(type, 4) + data;
    unsigned long crc = crc32(0, (const Bytef*)body.data(), (uInt)body.size());
    c += body;
    for (int i = 3; i >= 0; i--) c.push_back((char)(crc >> (8 * i)));
    return c;
}

// 100000 x 100000 grey pixels declared, a few rows of data given.
std::string HugePng()
{
    std::string ihdr;
    for (unsigned side : {100000u, 100000u})
        for (int i = 3; i >= 0; i--) ihdr.push_back((char)(side >> (8 * i)));
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);
    std::string rows(4 * (1 + 100000 / 8), '\0');
    uLongf room = compressBound(rows.size());
    std::string idat(room, '\0');
    compress2((Bytef*)&idat[0], &room, (const Bytef*)rows.data(), rows.size(), 9);
    idat.resize(room);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) + Chunk("IEND", "");
}

// A scan whose middle is overwritten: libjpeg reads on past bad Huffman
// codes, complaining.
std::string CorruptJpeg()
{
    std::string jpeg = EncodeJpeg(RenderTextImage("Corrupt scan"));
    for (size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 40; i++) jpeg[i] = (char)0xAB;
    return jpeg;
}

// A PNG whose image data no longer matches its checksum.
std::string CorruptPng()
{
    std::string png = EncodePng(RenderTextImage("Corrupt scan"));
    size_t idat = png.find("IDAT");
    png[idat + 20] ^= 0x55;
    return png;
}

// ---- Office files ---------------------------------------------------------
std::string Repeated(const std::string& piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; i++) out += piece;
    return out;
}

// 100,000 runs of 1,000 spaces: 100 MB of text from a few hundred KB.
std::string SpacesOdt(const std::string& dir, int n)
{
    return MakeOdt("<text:p>Opening words " + std::to_string(n) + "</text:p><text:p>" +
                       Repeated("<text:s text:c=\"1000\"/>", 100000) + "</text:p>",
                   "", "", "", "", dir);
}

// Eight headers of 10 MiB of text each.
std::string HeadersDocx(const std::string& dir, int)
{
    std::vector<ZipPart> parts = {
        {"[Content_Types].xml", "<Types/>", false},
        {"word/document.xml",
         "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>Body words</w:t></w:r></w:p></w:body></w:document>",
         false}};
    std::string header = "<w:hdr xmlns:w=\"w\"><w:p><w:r><w:t>" + std::string(10 << 20, 'a') +
                         "</w:t></w:r></w:p></w:hdr>";
    for (int i = 1; i <= 8; i++) parts.push_back({"word/header" + std::to_string(i) + ".xml", header, false});
    return MakeZip(parts, dir);
}

// One shared string of 1 MiB in 200,000 cells: 200 GB of text from 7 MB.
std::string SharedStringXlsx(const std::string& dir, int)
{
    std::string strings = "<sst><si><t>" + std::string(1 << 20, 'b') + "</t></si></sst>";
    std::string rows = "<row><c t=\"inlineStr\"><is><t>Opening cell</t></is></c></row>";
    for (int r = 0; r < 2000; r++) rows += "<row>" + Repeated("<c t=\"s\"><v>0</v></c>", 100) + "</row>";
    return MakeZip(
        {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"Big\" r:id=\"rId1\"/></sheets></workbook>",
          false},
         {"xl/sharedStrings.xml", strings, false},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>", false},
         {"[Content_Types].xml", "<Types/>", false}},
        dir);
}

// A cell repeated across every column of every row of a sheet.
std::string RepeatedCellsOds(const std::string& dir, int)
{
    std::string body =
        "<office:body><office:spreadsheet><table:table table:name=\"Everywhere\">"
        "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
        "table:number-columns-repeated=\"16384\"><text:p>Spreadsheet</text:p></table:table-cell></"
        "table:table-row>"
        "</table:table></office:spreadsheet></office:body>";
    return MakeZip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
         {"content.xml", "<office:document-content>" + body + "</office:document-content>", false}},
        dir);
}

// ---- PDF ------------------------------------------------------------------
std::string ScannedPdf(int pages)
{
    GreyImage image = RenderTextImage("Scanned page");
    PdfSpec spec;
    spec.imagePixels = image.pixels;
    spec.imageWidth = image.width;
    spec.imageHeight = image.height;
    spec.imagePages = pages;
    return MakePdf(spec);
}

std::string ReportPdf(int pages)
{
    PdfSpec spec;
    for (int i = 1; i <= pages; i++) spec.pageLines.push_back("Report page " + std::to_string(i));
    return MakePdf(spec);
}

// ---- The cases ------------------------------------------------------------
// A case cut by the clock may end with text or with none.
const int kTextOrNone = -2;

struct HostileCase {
    const char* name;
    // Makes document `n` (several documents differ by n).
    std::function<std::string(const std::string& dir, int n)> make;
    const char* keys;  // lines of [KOV]: the bound the case meets
    int documents;     // filed, then indexed together
    int textStatus;    // kov text's exit status: 0 with text, 1 without, or kTextOrNone
    const char* said;  // what kov text says of the document on standard error
    const char* word;  // a word of its text, "" when it has none
    const char* notWord;  // a word past the bound, "" for none
    const char* logged = "";  // what the readers' log holds after kov text
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

const HostileCase kCases[] = {
    {"tiff that loops Leptonica", [](const std::string&, int) { return LeptonicaLoopTiff(); }, "", 1, 0,
     "text cut at page 2, which is damaged", "Looping", "", "leptonica: "},
    {"tiff directory naming itself", [](const std::string&, int) { return SelfLoopTiff(); }, "", 1, 0, "",
     "Circular", ""},
    {"1,000 blank fax pages of 10000 x 10000",
     [](const std::string&, int) { return RepeatPage(BlankTiffG4(10000, 10000), 1000); },
     "TextMaxSeconds=3\r\n", 1, 1, "too large: after 3 seconds", "", ""},
    {"fax past the page bound", [](const std::string&, int) { return RepeatPage(TextPageTiff("Fax page"), 40); },
     "TextMaxPages=2\r\n", 1, 0, "text cut at 2 pages", "Fax", ""},
    {"tiff page of 100000 x 100000", [](const std::string&, int) { return HugeTiffPage(); }, "", 1, 1,
     "too large: at an image of 100,000 x 100,000 pixels (more than 100 megapixels)", "", ""},
    {"png of 100000 x 100000", [](const std::string&, int) { return HugePng(); }, "", 1, 1,
     "too large: at an image of 100,000 x 100,000 pixels (more than 100 megapixels)", "", ""},
    {"jpeg of bad codes", [](const std::string&, int) { return CorruptJpeg(); }, "", 1, 0, "", "", "",
     "libjpeg: Corrupt JPEG data"},
    {"png of a wrong checksum", [](const std::string&, int) { return CorruptPng(); }, "", 1, 1, "damaged", "", "",
     "libpng: "},
    {"odt of repeated spaces", SpacesOdt, "", 1, 0, "text cut at 64 MiB", "Opening", ""},
    // Eight workers at once, each cut at its own bound.
    {"eight odt of repeated spaces indexed at once", SpacesOdt, "TextMaxMiB=16\r\n", 8, 0, "text cut at 16 MiB",
     "Opening", ""},
    {"docx of eight large headers", HeadersDocx, "", 1, 0, "text cut at 64 MiB", "Body", ""},
    {"xlsx of a long shared string in many cells", SharedStringXlsx, "", 1, 0, "text cut at 64 MiB", "Opening",
     ""},
    {"ods of a cell repeated over a whole sheet", RepeatedCellsOds, "", 1, 0, "text cut at 64 MiB", "Everywhere",
     ""},
    // A busy machine may not read even the first page in 3 seconds.
    {"pdf of 10,000 scanned pages", [](const std::string&, int) { return ScannedPdf(10000); },
     "TextMaxSeconds=3\r\n", 1, kTextOrNone, "after 3 seconds", "Scanned", ""},
    {"pdf past the page bound", [](const std::string&, int) { return ReportPdf(30); }, "TextMaxPages=5\r\n", 1, 0,
     "text cut at 5 pages", "Report page 5", "Report page 6"},
};

// Sanitizer builds reserve terabytes of shadow memory: they run the
// commands without the bound of address space, and with the same bound of
// time.
#if defined(__SANITIZE_ADDRESS__)
const long long kAddressBound = 0;
#else
const long long kAddressBound = 2LL << 30;
#endif
const int kSecondsBound = 30;

// What kov index listed of document 1, as kov text's exit status: 0 when
// it has text (whole, or cut with a note), 1 when it has none.
int IndexedStatus(const std::string& listing)
{
    std::string all = "\n" + listing;
    size_t at = all.find("\n1\t");
    if (at == std::string::npos) return 0;
    std::string line = all.substr(at + 1, all.find('\n', at + 1) - at - 1);
    size_t said = line.find(": ");
    return said != std::string::npos && line.compare(said + 2, 8, "text cut") == 0 ? 0 : 1;
}

class HostileDocuments : public KovFolderTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    KovResult Run(const std::vector<std::string>& args)
    {
        KovResult r = RunKovBounded(dir, args, kAddressBound, kSecondsBound);
        EXPECT_NE(r.status, -1) << "kov " << args[0] << " did not end within " << kSecondsBound << " s";
        // Only kov speaks on standard error, never a library under it.
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.compare(0, 5, "kov: "), 0) << "kov " << args[0] << ": " << line;
        return r;
    }
    // The text of document 1 as the cache holds it: made by a kov before,
    // it must come out of the cache, with kov's result (and, given `text`,
    // that very text: a bound of seconds cuts where the clock says).
    void ExpectCached(const std::string& bytes, int status, const KovResult* text)
    {
        ScopedEnv profile("QUORVANE_WININI", (dir + "/WIN.INI").c_str());
        TextOptions options = ProfileTextOptions();
        options.cacheDir = dir + "/cache/quorvane/text";
        DocumentText cached = CachedTextOf(bytes, options);
        EXPECT_EQ(cached.fromCache, 1);
        const HostileCase& c = GetParam();
        if (status == 0) {
            EXPECT_EQ(cached.status, TEXT_MADE) << cached.reason;
            if (text) {
                EXPECT_EQ(cached.text, text->out);
            }
            EXPECT_NE(cached.note.find(c.said), std::string::npos) << cached.note;
            EXPECT_EQ(cached.note.empty(), !*c.said);
        } else {
            EXPECT_EQ(cached.status, TEXT_FAILED);
            EXPECT_NE(cached.reason.find(c.said), std::string::npos) << cached.reason;
        }
    }
    void ForgetCache()
    {
        RemoveTree(dir + "/cache");
    }
};

TEST_P(HostileDocuments, EndWithinTheirBoundsAndAreCached)
{
    const HostileCase& c = GetParam();
    WriteFile(dir + "/WIN.INI", std::string("[KOV]\r\n") + c.keys);
    std::string first;
    for (int n = 1; n <= c.documents; n++) {
        std::string bytes = c.make(dir, n);
        if (n == 1) first = bytes;
        Add("doc" + std::to_string(n), bytes);
    }

    KovResult text = Run({"text", "F.KOV", "1"});
    if (c.textStatus == kTextOrNone) {
        EXPECT_TRUE(text.status == 0 || text.status == 1) << text.status;
    } else {
        EXPECT_EQ(text.status, c.textStatus) << text.err;
    }
    if (*c.said) {
        EXPECT_NE(text.err.find(c.said), std::string::npos) << text.err;
    } else {
        EXPECT_EQ(text.err, "");
    }
    bool hasText = text.status == 0 && *c.word;
    if (hasText) {
        EXPECT_NE(text.out.find(c.word), std::string::npos);
    }
    if (*c.notWord) {
        EXPECT_EQ(text.out.find(c.notWord), std::string::npos);
    }
    EXPECT_LE(text.out.size(), (size_t)64 << 20);
    if (*c.logged) {
        std::string log = ReadFile(dir + "/cache/quorvane/readers.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    ExpectCached(first, text.status, &text);

    // The search reads the cached result.
    KovResult search = Run({"search", "F.KOV", "--text", "--format=tsv", hasText ? c.word : "absent"});
    EXPECT_EQ(search.status, hasText ? 0 : 1) << search.err;
    if (hasText) {
        EXPECT_NE(search.out.find("\n1\t"), std::string::npos) << search.out;
    }

    // The index makes every document's text afresh, on several workers.
    ForgetCache();
    KovResult index = Run({"index", "F.KOV", "--no-progress"});
    EXPECT_EQ(index.status, 0) << index.err;
    if (*c.said) {
        EXPECT_NE(index.out.find(c.said), std::string::npos) << index.out;
    }
    ExpectCached(first, IndexedStatus(index.out), nullptr);

    KovResult check = RunKov(dir, {"check", "F.KOV"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileDocuments, ::testing::ValuesIn(kCases));

}  // namespace
