// The Word readers: which strings of the block become To, Subject and From,
// how long each field may be, and what a file that ends early gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/faults.h"
#include "capture/capture.h"
#include "capture_fixture.h"

namespace {

struct WordCase {
    const char* name;
    std::vector<std::string> strings;  // the block's strings, from the 1st
    size_t length;                     // 0: just long enough
    unsigned blockPos;
    const char* to;
    const char* subject;
    const char* from;
};

void PrintTo(const WordCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string S30(30, 'T');
const std::string S100(100, 'S');

const WordCase wordCases[] = {
    {"named strings",
     {"", "C:\\TMPL.DOT", "Board", "Budget 1993", "keys", "notes", "J. Smith"},
     0,
     600,
     "Board",
     "Budget 1993",
     "J. Smith"},
    {"a 30-byte To is cut to 20 and From is still found",
     {"a", "b", S30, "Subj", "c", "d", "Author"},
     0,
     600,
     "TTTTTTTTTTTTTTTTTTTT",
     "Subj",
     "Author"},
    {"a 100-byte Subject is cut to 40",
     {"", "", "To", S100, "", "", "From"},
     0,
     600,
     "To",
     "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS",
     "From"},
    {"empty strings consume only their length byte",
     {"", "", "", "", "", "", "Last"},
     0,
     600,
     "",
     "",
     "Last"},
    {"a block position past the end of the file",
     {"", "", "To", "Subj", "", "", "From"},
     1000,
     5000,
     "",
     "",
     ""},
    {"the file ends inside the Subject",
     {"", "", "To", "Subject text", "", "", "From"},
     600 + 2 + 1 + 1 + 3 + 1 + 7,
     600,
     "To",
     "Subject",
     ""},
    {"the file ends before the From", {"", "", "To", "Subj", "", ""}, 0, 600, "To", "Subj", ""},
};

class WordFields : public ScratchFiles, public ::testing::WithParamInterface<std::tuple<WordCase, bool>> {};

TEST_P(WordFields, TakeTheThirdFourthAndSeventhStrings)
{
    const WordCase& c = std::get<0>(GetParam());
    bool word2 = std::get<1>(GetParam());
    std::string doc = WordDocument(word2 ? WORD2_MAGIC : WORD1_MAGIC,
                                   word2 ? WORD2_BLOCK_POS_OFFSET : WORD1_BLOCK_POS_OFFSET, c.blockPos,
                                   c.strings, c.length);
    DosStream* s = Open(Write("A.DOC", doc));
    std::snprintf(pendingAdd.to, sizeof pendingAdd.to, "stale");
    std::snprintf(pendingAdd.from, sizeof pendingAdd.from, "stale");
    std::snprintf(pendingAdd.subject, sizeof pendingAdd.subject, "stale");
    if (word2)
        ReadWord2Fields(s);
    else
        ReadWord1Fields(s);
    EXPECT_STREQ(pendingAdd.to, c.to) << c.name;
    EXPECT_STREQ(pendingAdd.subject, c.subject) << c.name;
    EXPECT_STREQ(pendingAdd.from, c.from) << c.name;
    DosStreamClose(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, WordFields,
                         ::testing::Combine(::testing::ValuesIn(wordCases), ::testing::Bool()));

// Each version finds its block position at its own offset only.
TEST_F(ScratchFiles, EachVersionReadsItsOwnBlockPosition)
{
    std::string doc = WordDocument(WORD1_MAGIC, WORD1_BLOCK_POS_OFFSET, 600, {"", "", "One", "", "", "", ""});
    std::string two = WordDocument(WORD2_MAGIC, WORD2_BLOCK_POS_OFFSET, 900, {"", "", "Two", "", "", "", ""});
    // One file carrying both positions: 600 at 268 and 900 at 280.
    doc.resize(two.size(), '\0');
    for (int i = 0; i < 4; i++) doc[WORD2_BLOCK_POS_OFFSET + i] = two[WORD2_BLOCK_POS_OFFSET + i];
    doc.replace(900, two.size() - 900, two, 900, std::string::npos);
    DosStream* s = Open(Write("BOTH.DOC", doc));
    ReadWord1Fields(s);
    EXPECT_STREQ(pendingAdd.to, "One");
    ReadWord2Fields(s);
    EXPECT_STREQ(pendingAdd.to, "Two");
    DosStreamClose(s);
}

// A Word 2 block of 256 bytes or more has a nonzero high byte in its count;
// the strings must still be read in step.
TEST_F(ScratchFiles, Word2BlockOfAnySizeKeepsItsStringsInStep)
{
    for (size_t pad : {10u, 400u}) {
        std::vector<std::string> strings = {"",      std::string(pad % 256, 'p'), "Title", "Topic", "k", "c",
                                            "Writer"};
        if (pad > 255) strings.push_back(std::string(255, 'x'));  // makes the count reach 256+
        std::string doc = WordDocument(WORD2_MAGIC, WORD2_BLOCK_POS_OFFSET, 700, strings);
        unsigned count = (BYTE)doc[700] | ((BYTE)doc[701] << 8);
        EXPECT_EQ(count >= 256, pad > 255);
        DosStream* s = Open(Write("W2.DOC", doc));
        ReadWord2Fields(s);
        EXPECT_STREQ(pendingAdd.to, "Title") << pad;
        EXPECT_STREQ(pendingAdd.subject, "Topic") << pad;
        EXPECT_STREQ(pendingAdd.from, "Writer") << pad;
        DosStreamClose(s);
    }
}

TEST(Word2Sample, RealDocumentGivesItsTitleAndAuthor)
{
    DosStream* s = DosStreamOpen(CAPTURE_SAMPLES "/NEWSSLID.DOC", "rb");
    ASSERT_NE(s, nullptr);
    ReadWord2Fields(s);
    EXPECT_STREQ(pendingAdd.to, "NEWS intro slides");
    EXPECT_STREQ(pendingAdd.subject, "");
    EXPECT_STREQ(pendingAdd.from, "Chris Rusbridge");
    DosStreamClose(s);
}

// A read that fails in the middle of the block ends it like the end of the file.
TEST_F(ScratchFiles, ReadErrorInsideTheBlockEndsIt)
{
    std::string doc =
        WordDocument(WORD1_MAGIC, WORD1_BLOCK_POS_OFFSET, 600, {"", "", "To", "Subj", "", "", "From"});
    DosStream* s = Open(Write("ERR.DOC", doc));
    // The reads: the position, the count, three length bytes, the To text.
    DosFailAt(DOS_FAULT_READ, 6, true);
    ReadWord1Fields(s);
    EXPECT_STREQ(pendingAdd.to, "");
    EXPECT_STREQ(pendingAdd.subject, "");
    EXPECT_STREQ(pendingAdd.from, "");
    DosStreamClose(s);
}

}  // namespace
