// The kind of a document comes from its bytes, whatever its name says.
#include <gtest/gtest.h>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

// For the tests that make zips and so need a directory to write in. Cases that are only bytes run
// under KindOfBytes, which needs no fixture.
class KindTest : public ContentDirTest {
protected:
    ContentKind Kind(const std::string& bytes)
    {
        return ContentKindOf((const unsigned char*)bytes.data(), bytes.size());
    }
};

struct KindCase {
    const char* name;
    std::string bytes;
    ContentKind kind;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of KindCase. It
// shows a failing case by its name instead of a dump of the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class KindOfBytes : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindOfBytes, IsToldByContent)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(ContentKindOf((const unsigned char*)c.bytes.data(), c.bytes.size()), c.kind);
}

const std::string kMime = "MIME-Version: 1.0\r\nFrom: a@b.example\r\nContent-Type: text/plain\r\n\r\nhi\r\n";

// Several cases are pairs around a limit: the PDF marker counts after 300 bytes but not after
// 2000, and a Subject makes mail together with From or Received but not alone. The TIFF strings
// are given their length of 8, since a string built from the bare literal would stop at the first
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    Magic, KindOfBytes,
    ::testing::Values(KindCase{"pdf", "%PDF-1.7\n...", KIND_PDF},
                      KindCase{"pdf after junk", std::string(300, '\0') + "%PDF-1.4\n", KIND_PDF},
                      KindCase{"pdf marker too late", std::string(2000, ' ') + "%PDF-1.4\n", KIND_OTHER},
                      KindCase{"tiff little-endian", std::string("II*\0\x08\0\0\0", 8), KIND_TIFF},
                      KindCase{"tiff big-endian", std::string("MM\0*\0\0\0\x08", 8), KIND_TIFF},
                      KindCase{"png", "\x89PNG\r\n\x1a\n....", KIND_PNG},
                      KindCase{"jpeg", "\xff\xd8\xff\xe0....", KIND_JPEG},
                      KindCase{"mime mail", kMime, KIND_MAIL},
                      KindCase{"mbox line first", "From a@b Mon Jan 1 00:00:00 2026\n" + kMime, KIND_MAIL},
                      KindCase{"from with subject", "From: Joe\nSubject: Lunch\n\nbody\n", KIND_MAIL},
                      KindCase{"folded header", "Received: from x\n\tby y\nSubject: z\n\n", KIND_MAIL},
                      KindCase{"memo with only a subject", "Subject: Lunch\r\n\r\nbody\r\n", KIND_OTHER},
                      KindCase{"prose before headers", "Dear Joe,\nFrom: me\nTo: you\n", KIND_OTHER},
                      KindCase{"old mail marker", std::string("\x03\x0aTo: x\r\n", 9), KIND_OTHER},
                      KindCase{"empty", "", KIND_OTHER},
                      KindCase{"plain text", "Quarterly invoice\n", KIND_OTHER}));

// The last case has a mimetype entry too, so the entry's content must decide and not just its
// name.
TEST_F(KindTest, ZipsAreToldByTheEntriesThatNameTheirFormat)
{
    EXPECT_EQ(Kind(MakeDocx({{"x"}}, "", "", "", dir)), KIND_OOXML);
    EXPECT_EQ(Kind(MakeOdt("<text:p>x</text:p>", "", "", "", "", dir)), KIND_ODF);
    EXPECT_EQ(Kind(MakeZip({{"readme.txt", "hello", false}}, dir)), KIND_OTHER);
    EXPECT_EQ(Kind(MakeZip({{"mimetype", "application/epub+zip", true}}, dir)), KIND_OTHER);
}

// A zip's archive comment follows its end record: the record is looked for
// backwards from the end.
std::string WithComment(std::string zip, const std::string& comment)
{
    // The end record closes with the comment's length in two bytes, low byte first. `zip` must
    // have no comment yet, so that those are its last two bytes, and `comment` can be at most
    // 65535 long. A comment of 17 bytes gives 0x11 and 0.
    zip[zip.size() - 2] = (char)(comment.size() & 0xFF);
    zip[zip.size() - 1] = (char)(comment.size() >> 8);
    return zip + comment;
}

TEST_F(KindTest, ZipsAreToldWhereverTheirNamingEntryStands)
{
    const std::string odf = "application/vnd.oasis.opendocument.text";
    // Stored uncompressed, this pushes the next entry more than 64 KiB into the file, out of reach
    // of a look at the beginning. Deflated, the repeated letter would shrink to almost nothing.
    std::string filler(70000, 'x');
    struct {
        const char* name;
        std::vector<ZipPart> parts;
        ContentKind kind;
    } cases[] = {
        {"content types last",
         {{"word/document.xml", "<w:document/>", false}, {"[Content_Types].xml", "<Types/>", false}},
         KIND_OOXML},
        {"content types after a large entry",
         {{"a.bin", filler, true}, {"[Content_Types].xml", "<Types/>", false}},
         KIND_OOXML},
        {"content types in another case",
         {{"x.xml", "<x/>", false}, {"[content_types].XML", "<Types/>", false}},
         KIND_OOXML},
        {"mimetype last", {{"content.xml", "<x/>", false}, {"mimetype", odf, true}}, KIND_ODF},
        {"mimetype deflated", {{"content.xml", "<x/>", false}, {"mimetype", odf, false}}, KIND_ODF},
        {"mimetype of another format",
         {{"content.xml", "<x/>", false}, {"mimetype", "application/epub+zip", true}},
         KIND_OTHER},
        {"mimetype in a folder", {{"x/mimetype", odf, true}}, KIND_OTHER},
        {"plain zip", {{"a.txt", "[Content_Types].xml mimetype", true}}, KIND_OTHER},
    };
    for (const auto& c : cases) {
        std::string zip = MakeZip(c.parts, dir);
        EXPECT_EQ(Kind(zip), c.kind) << c.name;
        // The comment ends with the signature of an end record, so a search from the end meets
        // this false one first and has to go on to the real record.
        EXPECT_EQ(Kind(WithComment(zip, "made by hand PK\x05\x06")), c.kind) << c.name << ", with a comment";
    }
}

TEST_F(KindTest, ADamagedOfficeFileIsStillKnownByItsFirstEntry)
{
    // The central directory is gone, so libzip opens neither; the first
    // local header still names the format.
    std::string docx = MakeDocx({{"x"}}, "T", "", "", dir);
    std::string odt = MakeOdt("<text:p>x</text:p>", "T", "", "", "", dir);
    // Cutting at half the size drops the end of the file, where the central directory is. The test
    // relies on MakeDocx and MakeOdt writing the entry that names the format first.
    EXPECT_EQ(Kind(docx.substr(0, docx.size() / 2)), KIND_OOXML);
    EXPECT_EQ(Kind(odt.substr(0, odt.size() / 2)), KIND_ODF);
}

}  // namespace
