// The stored forms of the text fields and file names, and the records read
// back little-endian.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/storefixture.h"

namespace {

// Checks the conversions between values in memory and the bytes a folder stores: padded text
// fields, 12-character file names, the folder header and index entries. Tables pair an input with
// its exact stored bytes, and the record tests build images by hand with Le16 and Le32, so that
// field order and byte order are tested against something other than the encoder. Stored fields
// may contain a NUL or lack one, which is why comparisons pass an explicit length.
struct FieldCase {
    int width;
    const char* text;
    std::string stored;
};

// At most width - 1 characters are kept. In a field of 20, a text of 23 is cut to 19 and the NUL
// takes the last byte.
TEST(StoreTextField, CharactersThenNulThenBlanks)
{
    const FieldCase cases[] = {
        {20, "", std::string(1, '\0') + std::string(19, ' ')},
        {20, "Bob", "Bob" + std::string(1, '\0') + std::string(16, ' ')},
        {20, "1234567890123456789", "1234567890123456789" + std::string(1, '\0')},
        // More than the writers allow is cut so the NUL always fits.
        {20, "12345678901234567890XYZ", "1234567890123456789" + std::string(1, '\0')},
        {40, "Subject", "Subject" + std::string(1, '\0') + std::string(32, ' ')},
    };
    for (const FieldCase& c : cases) {
        // 40 is the widest field in the table; narrower cases use only the front of the buffer.
        char field[40];
        StoreTextField(field, c.width, c.text);
        EXPECT_EQ(std::string(field, (size_t)c.width), c.stored) << c.text;
    }
}

struct NameCase {
    const char* path;
    const char* stored;
};

TEST(StoredFileName, BuiltFromTheNameWithoutItsDirectory)
{
    // The result is 8 bytes of base and 4 of extension, both padded with blanks. With a short base
    // the split is at the first dot after any leading ones: archive.tar.gz gives "archive " and
    // the first four characters of "tar.gz". In the first UTF-8 case the base has 9 bytes; a cut
    // at 8 would split the last character, so 7 are kept and a blank is added.
    const NameCase cases[] = {
        {"LETTER.DOC", "LETTER  DOC "},
        {"A.TXT", "A       TXT "},
        {"REPORT", "REPORT      "},
        {"A.B.C", "A       B.C "},
        {"BUDGET93.XLS", "BUDGET93XLS "},
        {"/home/me/mail/NOTE.TXT", "NOTE    TXT "},
        {"C:\\MAIL\\NOTE.TXT", "NOTE    TXT "},
        {"..hidden.txt", "hidden  txt "},
        // A long base keeps its first 8 characters and the last extension.
        {"Quarterly Report.pdf", "Quarterlpdf "},
        {"archive.tar.gz", "archive tar."},
        {"VeryLongName", "VeryLong    "},
        // Blanks inside the name would end it early when it is rebuilt.
        {"my doc.txt", "my_doc  txt "},
        {"notes.markdown", "notes   mark"},
        // Cut at a character boundary, never inside a UTF-8 character.
        {"a\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c.txt", "a\xc3\x9c\xc3\x9c\xc3\x9c txt "},
        {"report.\xc3\xa9t\xc3\xa9", "report  \xc3\xa9t "},
        {"caf\xe9.txt", "caf\xe9    txt "},
    };
    for (const NameCase& c : cases) {
        // The name fills all 12 bytes and has no NUL, so it must not be read as a C string.
        char stored[12];
        BuildStoredFileName(c.path, stored);
        EXPECT_EQ(std::string(stored, 12), c.stored) << c.path;
    }
}

class RecordTest : public StoreTest {};

TEST_F(RecordTest, HeaderAndEntryReadBackLittleEndianAtTheirOffsets)
{
    // The parts add up to 256 bytes: 2 + 4 + 2 + 3, two zeros, the last ID at offset 13, and 241
    // zeros. The bytes within a number differ, so a wrong byte order would show.
    std::string bytes = Le16(1) + Le32(0x01020304) + Le16(0x0A0B) + "\x5D\x02\x1F" + std::string(2, '\0') +
                        Le16(0xBEEF) + std::string(241, '\0');
    // The 80 x's cover the three text fields, 20 + 20 + 40.
    std::string entry = Le16(0x1234) + Le32(0xA1B2C3D4) + std::string(80, 'x') + "\xC9\x0C\x1F" +
                        "LETTER  DOC " + Le32(0xDEADBEEF) + Le16(3);
    WriteFile(Path("R"), bytes + entry);
    DosStream* s = DosStreamOpen(Path("R").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    FolderHeader h;
    ASSERT_EQ(ReadFolderHeader(s, &h), 0);
    EXPECT_EQ(h.firstBlockPos, 0x01020304u);
    EXPECT_EQ(h.slotsPerBlock, 0x0A0B);
    EXPECT_EQ(h.createdYear, 93);
    EXPECT_EQ(h.createdMonth, 2);
    EXPECT_EQ(h.createdDay, 31);
    EXPECT_EQ(h.lastDocId, 0xBEEF);
    DosStreamClose(s);
    IndexEntry e;
    DecodeIndexEntry((const BYTE*)entry.data(), &e);
    EXPECT_EQ(e.docId, 0x1234);
    EXPECT_EQ(e.dataPos, 0xA1B2C3D4u);
    // 0xC9 has its top bit set; read as a signed byte it would give -55 instead of 201.
    EXPECT_EQ(e.year, 201);
    EXPECT_EQ(e.month, 12);
    EXPECT_EQ(std::string(e.fileName, 12), "LETTER  DOC ");
    EXPECT_EQ(e.size, 0xDEADBEEFu);
    EXPECT_EQ(e.flags, 3);
    EXPECT_EQ(std::string(e.to, 20), std::string(20, 'x'));
}

TEST(IndexEntryCodec, EncodesEachFieldAtItsOffsetAndDecodesItBack)
{
    IndexEntry e;
    e.docId = 0x0102;
    e.dataPos = 0x03040506;
    StoreTextField(e.to, 20, "Ann");
    StoreTextField(e.from, 20, "Bob");
    StoreTextField(e.subject, 40, "Budget");
    e.year = 93;
    e.month = 3;
    e.day = 5;
    std::memcpy(e.fileName, "LETTER  DOC ", 12);
    e.size = 0x0708090A;
    e.flags = FLAG_EXTERNAL;
    // The encoded entry is 2 + 4 + 20 + 20 + 40 + 3 + 12 + 4 + 2 = 107 bytes long, with the flags
    // word at offset 105.
    BYTE slot[INDEX_ENTRY_USED];
    EncodeIndexEntry(&e, slot);
    std::string b((const char*)slot, sizeof slot);
    std::string expected = Le16(0x0102) + Le32(0x03040506) + "Ann" + std::string(1, '\0') +
                           std::string(16, ' ') + "Bob" + std::string(1, '\0') + std::string(16, ' ') +
                           "Budget" + std::string(1, '\0') + std::string(33, ' ') + "\x5D\x03\x05" +
                           "LETTER  DOC " + Le32(0x0708090A) + Le16(FLAG_EXTERNAL);
    // Comparing with bytes built by hand matters: a round trip alone would pass if encoder and
    // decoder shared the same wrong offset.
    EXPECT_EQ(b, expected);
    IndexEntry back;
    DecodeIndexEntry(slot, &back);
    EXPECT_EQ(back.docId, e.docId);
    EXPECT_EQ(back.dataPos, e.dataPos);
    EXPECT_EQ(std::string(back.subject, 40), std::string(e.subject, 40));
    EXPECT_EQ(std::string(back.fileName, 12), "LETTER  DOC ");
    EXPECT_EQ(back.size, e.size);
    EXPECT_EQ(back.flags, FLAG_EXTERNAL);
}

}  // namespace
