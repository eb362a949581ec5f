// kov search and kov view over a folder made with kov: the hits as the
// Search dialog lists them and the lines as the viewer shows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/kovrun.h"
#include "state/state.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

// Each test gets a new F.KOV in which note.txt, memo.txt and empty.txt are documents 1, 2 and 3,
// the order in which add is given them.
class KovFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("quorvane-kov-search");
        // With an empty dir, Write would build paths at the file system root such as "/note.txt",
        // so SetUp stops first.
        ASSERT_FALSE(dir.empty());
        Settings(SF_COL_ID | SF_COL_TO | SF_COL_SUBJECT | SF_SEARCH_TEXT);
        Write("note.txt", "To: Jane Smith\r\nSubject: Lunch\r\n\r\nDear Jane, lunch at noon?\r\n");
        Write("memo.txt", "To: Board\r\n\r\nThe budget for Smith & Co.\r\n");
        Write("empty.txt", "");
        ASSERT_EQ(RunKov(dir, {"new", "F.KOV"}).status, 0);
        ASSERT_EQ(RunKov(dir, {"add", "F.KOV", "note.txt", "memo.txt", "empty.txt"}).status, 0);
        listed = Lines(RunKov(dir, {"list", "F.KOV"}).out);
        // The tests index listed[1] to listed[3] unchecked; a fatal failure here keeps the test
        // body from running.
        ASSERT_EQ(listed.size(), 4u);
    }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        WriteFile(dir + "/" + name, bytes);
    }
    void Settings(WORD flags)
    {
        Write("WIN.INI", "[KOV]\nSETTINGS=" + std::to_string(flags) + "\n");
    }
    std::string dir;
    std::vector<std::string> listed;  // the header and the three documents' lines
};

TEST_F(KovFolder, SearchListsTheHitsAsDocumentLines)
{
    // Without --case, SMITH matches "Smith" in the To line of note.txt and in the text of
    // memo.txt.
    KovResult r = RunKov(dir, {"search", "F.KOV", "SMITH", "--index", "--text"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{listed[1], listed[2]}));

    // The memo is addressed to Board and has Smith only in its text, so without --text it drops
    // out.
    r = RunKov(dir, {"search", "F.KOV", "SMITH", "--index"});
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{listed[1]}));

    // Nothing matched is exit status 1, as grep has it.
    r = RunKov(dir, {"search", "F.KOV", "LUNCH", "--text", "--case"});
    // With --case the capitals count: the note holds "Lunch" and "lunch" but no "LUNCH".
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.status, 1);
}

TEST_F(KovFolder, SearchTakesItsOptionsFromSettings)
{
    KovResult r = RunKov(dir, {"search", "F.KOV", "noon"});
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{listed[1]}));
    // The word noon stands only in the note's text, so the same command finds nothing once the
    // settings name the index instead of the text.
    Settings(SF_COL_ID | SF_COL_TO | SF_COL_SUBJECT | SF_SEARCH_INDEX);
    r = RunKov(dir, {"search", "F.KOV", "noon"});
    EXPECT_TRUE(r.out.empty());
}

TEST_F(KovFolder, ViewShowsTheDocumentLineAndTheCutText)
{
    // "Dear Jane, lunch at " is exactly 20 characters; its last blank is dropped at the break and
    // "noon?" starts the next line. The empty line after Subject is not shown.
    KovResult r = RunKov(dir, {"view", "F.KOV", "1", "--width", "20"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{listed[1], "To: Jane Smith", "Subject: Lunch",
                                                      "Dear Jane, lunch at", "noon?"}));
    // Document 3 has no bytes but was not deleted; its line differs from the one a deleted
    // document gets below.
    r = RunKov(dir, {"view", "F.KOV", "3"});
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{listed[3], ".... Document Deleted ...."}));
}

TEST_F(KovFolder, ViewOfADeletedDocument)
{
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "2"}).status, 0);
    KovResult r = RunKov(dir, {"view", "F.KOV", "2"});
    EXPECT_EQ(r.status, 0);
    // Guards the index [1] on the next line.
    ASSERT_EQ(Lines(r.out).size(), 2u);
    EXPECT_EQ(Lines(r.out)[1], ".... Text not available, document deleted ....");
}

// Status 2 goes with a malformed command line, 1 with a well-formed one whose document or folder
// does not exist.
struct UsageCase {
    std::vector<std::string> args;
    int status;
    const char* message;
};

TEST_F(KovFolder, BadUsageAndMissingDocuments)
{
    const UsageCase cases[] = {
        {{"search", "F.KOV"}, 2, "search takes FOLDER and STRING"},
        {{"search", "F.KOV", "x", "--all"}, 2, "unknown option '--all'"},
        {{"view", "F.KOV", "1", "--width", "0"}, 2, "--width takes a number"},
        {{"view", "F.KOV", "one"}, 2, "'one' is no document ID"},
        {{"view", "F.KOV", "9"}, 1, "?No document 9 in F.KOV"},
        {{"search", "MISSING.KOV", "x"}, 1, "kov: MISSING.KOV: No such file or directory"},
    };
    for (const UsageCase& c : cases) {
        KovResult r = RunKov(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        // The message need only occur somewhere in the error output, so text around it does not
        // matter.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << c.message;
    }
}

}  // namespace
