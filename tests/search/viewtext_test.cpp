// What the viewer shows of a stored document: its own texts for deleted,
// External Volume and empty documents, and of a DOC document its main text
// as the document's header gives its length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "search/search.h"
#include "search_fixture.h"

namespace {

int OnePixel(const char*, int length, void*)
{
    return length;
}

void Collect(const char* text, int length, void* context)
{
    ((std::vector<std::string>*)context)->emplace_back(text, length);
}

// A Word document of `size` bytes whose value at byte 52 is `length` and
// whose main text, from byte 384, is `text`.
std::string WordDoc(int32_t length, const std::string& text, size_t size = 0)
{
    std::string doc(384, '\x01');
    doc[0] = (char)0xDB;
    doc[1] = (char)0xA5;
    for (int i = 0; i < 4; i++) doc[52 + i] = (char)(((uint32_t)length >> (8 * i)) & 0xFF);
    doc += text;
    if (size) doc.resize(size, 'z');
    return doc;
}

struct ShowCase {
    const char* name;
    DocFixture doc;
    std::vector<std::string> lines;
};

void PrintTo(const ShowCase& c, std::ostream* os)
{
    *os << c.name;
}

DocFixture Doc(const std::string& fileName, const std::string& bytes, WORD flags = 0)
{
    DocFixture d;
    d.fileName = fileName;
    d.bytes = bytes;
    d.flags = flags;
    return d;
}

const ShowCase showCases[] = {
    {"a text", Doc("NOTE    TXT ", "one\n\ntwo"), {"one", "two"}},
    {"a deleted document", Doc("NOTE    TXT ", "text", FLAG_DELETED), {VIEW_DELETED_TEXT}},
    {"deleted wins over External Volume",
     Doc("NOTE    TXT ", "A:\\", FLAG_DELETED | FLAG_EXTERNAL),
     {VIEW_DELETED_TEXT}},
    {"an External Volume document shows its reference",
     Doc("NOTE    TXT ", std::string("ARCHIVE1:\\LETTERS\\\0\x1a", 20), FLAG_EXTERNAL),
     {VIEW_EXTERNAL_TEXT, "ARCHIVE1:\\LETTERS\\"}},
    {"a reference ends at Ctrl-Z too",
     Doc("NOTE    TXT ", "LBL:\\D\\\x1aMORE", FLAG_EXTERNAL),
     {VIEW_EXTERNAL_TEXT, "LBL:\\D\\"}},
    {"an empty document", Doc("NOTE    TXT ", ""), {VIEW_EMPTY_TEXT}},
    {"a DOC document shows its main text", Doc("LETTER  DOC ", WordDoc(5, "Hello world")), {"Hello"}},
    {"the extension in lower case", Doc("letter  doc ", WordDoc(5, "Hello world")), {"Hello"}},
    {"a DOT document is text", Doc("LETTER  DOT ", "plain\n"), {"plain"}},
    {"a DOC length of zero", Doc("LETTER  DOC ", WordDoc(0, "Hello")), {VIEW_EMPTY_TEXT}},
    {"a negative DOC length shows nothing", Doc("LETTER  DOC ", WordDoc(-3, "Hello")), {}},
    {"a DOC length beyond the stored bytes ends with them",
     Doc("LETTER  DOC ", WordDoc(100000, "all of it")),
     {"all of it"}},
    {"a DOC too short for its length", Doc("LETTER  DOC ", std::string(20, 'a')), {VIEW_EMPTY_TEXT}},
    {"a DOC with a length but no text", Doc("LETTER  DOC ", WordDoc(50, "", 200)), {}},
};

class ShowDocument : public TestFolder, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowDocument, ViewerLines)
{
    const ShowCase& c = GetParam();
    HGLOBAL node = Add(c.doc);
    Open();
    std::vector<std::string> lines;
    const DocNode* n = (const DocNode*)GlobalLock(node);
    EXPECT_TRUE(ViewDocumentLines(n, 80, 80, OnePixel, nullptr, Collect, &lines));
    GlobalUnlock(node);
    EXPECT_EQ(lines, c.lines) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowDocument, ::testing::ValuesIn(showCases));

// A volume reference that never ends is read to the end of the folder and no
// further than the room of a volume reference.
TEST_F(TestFolder, UnendedVolumeReferenceIsBounded)
{
    DocFixture d = Doc("NOTE    TXT ", std::string(3 * HOST_PATH_ROOM, 'v'), FLAG_EXTERNAL);
    HGLOBAL node = Add(d);
    Open();
    std::vector<std::string> lines;
    const DocNode* n = (const DocNode*)GlobalLock(node);
    ViewDocumentLines(n, 80, 80, OnePixel, nullptr, Collect, &lines);
    GlobalUnlock(node);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], std::string(VOLUME_REF_ROOM - 1, 'v'));
}

// A read error in the middle of a text ends it there: the lines read so far
// show and the last one is completed.
TEST_F(TestFolder, ReadErrorEndsTheViewedText)
{
    std::string text;
    while (text.size() < 300 * 1024) text += "line of text\n";
    HGLOBAL node = Add(Doc("NOTE    TXT ", text));
    Open();
    DosFailAt(DOS_FAULT_READ, 2, true);
    std::vector<std::string> lines;
    const DocNode* n = (const DocNode*)GlobalLock(node);
    EXPECT_TRUE(ViewDocumentLines(n, 80, 80, OnePixel, nullptr, Collect, &lines));
    GlobalUnlock(node);
    EXPECT_EQ(lines.size(), 256u * 1024 / 13 + 1);
    EXPECT_EQ(lines.front(), "line of text");
}

}  // namespace
