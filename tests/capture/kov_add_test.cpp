// kov add fills To, From, Subject and the date from the file with the same
// readers as the Add Document dialog, unless its options give them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "capture/capture.h"
#include "capture_fixture.h"
#include "tests/support/kovrun.h"

namespace {

class KovAdd : public ScratchFiles {
protected:
    // Files `name` holding `bytes` into a new folder and answers its line
    // with the To, From and Subject columns.
    std::string FileAndList(const std::string& name, const std::string& bytes,
                            const std::vector<std::string>& options = {})
    {
        Write(name, bytes);
        EXPECT_EQ(RunKov(dir, {"new", "F.KOV"}).status, 0);
        std::vector<std::string> add = {"add", "F.KOV", name};
        add.insert(add.end(), options.begin(), options.end());
        KovResult added = RunKov(dir, add);
        EXPECT_EQ(added.status, 0) << added.err;
        KovResult listed = RunKov(dir, {"list", "F.KOV", "--columns", "to,from,subject"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        size_t eol = listed.out.find('\n');
        return listed.out.substr(eol + 1, listed.out.find('\n', eol + 1) - eol - 1);
    }
};

std::string Columns(const std::string& to, const std::string& from, const std::string& subject)
{
    char line[128];
    std::snprintf(line, sizeof line, " %-20s %-20s %-40s", to.c_str(), from.c_str(),
                  subject.c_str());
    return line;
}

TEST_F(KovAdd, Word1Document)
{
    std::string doc = WordDocument(WORD1_MAGIC, WORD1_BLOCK_POS_OFFSET, 600,
                                   {"", "", "Board", "Budget 1993", "", "", "J. Smith"});
    EXPECT_EQ(FileAndList("BUDGET.DOC", doc), Columns("Board", "J. Smith", "Budget 1993"));
}

TEST_F(KovAdd, Word2Document)
{
    std::ifstream in(CAPTURE_SAMPLES "/NEWSSLID.DOC", std::ios::binary);
    std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(FileAndList("NEWSSLID.DOC", doc),
              Columns("NEWS intro slides", "Chris Rusbridge", ""));
}

// The readers pad To and From to 20 characters; confirming keeps 19.
TEST_F(KovAdd, MailFile)
{
    EXPECT_EQ(FileAndList("mail.msg", "\x03\nTo: Ann\r\nFrom: Bob\r\nSubject: Hi\r\n"),
              Columns("Ann", "Bob", "Hi"));
}

TEST_F(KovAdd, TextFile)
{
    EXPECT_EQ(FileAndList("note.txt", "Subj: Lunch\r\nTo: Jane Smith\r\n\r\ntext\r\n"),
              Columns("Jane Smith", "", "Lunch"));
}

TEST_F(KovAdd, OptionsWinOverTheFile)
{
    EXPECT_EQ(FileAndList("note.txt", "To: Jane\r\nFrom: Joe\r\nSubject: S\r\n",
                          {"--to", "Given", "--subject", "Typed"}),
              Columns("Given", "Joe", "Typed"));
}

}  // namespace
