// The words of a viewer's line that a word query found, which the viewer
// inverts: split as the index splits a text, found in any case, with or
// without accents, by their stems, and never a word the query leaves out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "search/search.h"
#include "tests/support/files.h"

namespace {

class WordMarksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("quorvane-wordmarks");
        ASSERT_FALSE(dir.empty());
        // No language named: English stems.
        WriteFile(dir + "/WIN.INI", "");
        winIni.reset(new ScopedEnv("QUORVANE_WININI", (dir + "/WIN.INI").c_str()));
    }
    void TearDown() override
    {
        winIni.reset();
        RemoveTree(dir);
    }
    std::string dir;
    std::unique_ptr<ScopedEnv> winIni;
};

std::vector<std::string> Marked(const std::string& query, const std::string& line, bool typed = false)
{
    WordMarks marks;
    EXPECT_TRUE(WordQueryTerms(query, typed, &marks)) << query;
    std::vector<std::string> words;
    for (const MarkedSpan& s : MarkedWords(line.data(), line.size(), marks)) words.push_back(line.substr(s.begin, s.length));
    return words;
}

TEST_F(WordMarksTest, MarksTheWordsTheQueryFound)
{
    const struct {
        const char* query;
        const char* line;
        std::vector<std::string> marked;
    } cases[] = {
        {"cartridges toner", "Toner cartridges ordered.", {"Toner", "cartridges"}},
        {"TONER", "toner, Toner and TONER", {"toner", "Toner", "TONER"}},
        // Accents folded both ways, in UTF-8 of any length.
        {"chaudiere", "La chaudière est réparée.", {"chaudière"}},
        {"réparée", "La chaudière est reparee.", {"reparee"}},
        // Stems: a form of the word the text has.
        {"run", "Running and jumping, he runs.", {"Running", "runs"}},
        {"cartridge", "one cartridge, two cartridges", {"cartridge", "cartridges"}},
        // The index keeps stems alone, so a phrase finds its words by
        // their stems too.
        {"\"toner cartridges\"", "toner cartridge and ink", {"toner", "cartridge"}},
        // Left out, an ID or a date: nothing of the text.
        {"toner -ink", "toner and ink", {"toner"}},
        {"toner NOT ink", "ink and toner", {"toner"}},
        {"id:3 toner", "3 toner", {"toner"}},
        {"date:2024 toner", "2024 toner", {"toner"}},
        // Fields name their words in the text as well.
        {"subject:boiler", "The boiler is old.", {"boiler"}},
        {"toner OR ink", "ink, then toner", {"ink", "toner"}},
        // A word is never marked inside another.
        {"ton", "toner tonne ton", {"ton"}},
        {"toner", "", {}},
        {"toner", "nothing here", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Marked(c.query, c.line), c.marked) << c.query << " | " << c.line;
}

TEST_F(WordMarksTest, AWordBeingTypedMarksEveryWordItBegins)
{
    const struct {
        const char* query;
        const char* line;
        std::vector<std::string> marked;
    } cases[] = {
        {"toner cartr", "Toner cartridges, a cart, CARTRIDGE", {"Toner", "cartridges", "CARTRIDGE"}},
        {"chaud", "La chaudière, chaude", {"chaudière", "chaude"}},
        // A whole word's stem is shorter than the word.
        {"cartridges", "one cartridge", {"cartridge"}},
        // Ended by a blank, or after a sign, the word is whole.
        {"cart ", "cart cartridge", {"cart"}},
        {"toner -ink", "toner inkjet ink", {"toner"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Marked(c.query, c.line, true), c.marked) << c.query << " | " << c.line;
    // As a whole query the last word is whole.
    EXPECT_EQ(Marked("toner cartr", "Toner cartridges", false), (std::vector<std::string>{"Toner"}));
}

TEST_F(WordMarksTest, PlacesEachMarkOnItsBytes)
{
    std::string line = "Zoë — chaudière, Chaudière";
    WordMarks marks;
    ASSERT_TRUE(WordQueryTerms("chaudiere", false, &marks));
    std::vector<MarkedSpan> spans = MarkedWords(line.data(), line.size(), marks);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].begin, line.find("chaudière"));
    EXPECT_EQ(spans[0].length, std::string("chaudière").size());
    EXPECT_EQ(spans[1].begin, line.find("Chaudière"));
}

TEST_F(WordMarksTest, AQueryThatCannotBeReadMarksNothing)
{
    WordMarks marks;
    marks.words.push_back("stale");
    EXPECT_FALSE(WordQueryTerms("toner AND", false, &marks));
    EXPECT_TRUE(marks.words.empty() && marks.stems.empty());
    EXPECT_TRUE(MarkedWords("stale toner", 11, marks).empty());
}

}  // namespace
