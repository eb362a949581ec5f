// kov add fills To, From, Subject and the date from the file with the same
// readers as the Add Document dialog, unless its options give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture_fixture.h"
#include "tests/support/files.h"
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
    std::snprintf(line, sizeof line, " %-20s %-20s %-40s", to.c_str(), from.c_str(), subject.c_str());
    return line;
}

std::string Sample(const char* name)
{
    return ReadFile(std::string(CAPTURE_SAMPLES) + "/" + name);
}

struct KovAddCase {
    const char* what;  // the case's name
    const char* name;  // the file added
    std::string bytes;
    std::vector<std::string> options;
    std::string to, from, subject;  // as kov list shows them
};

void PrintTo(const KovAddCase& c, std::ostream* os)
{
    *os << c.what;
}

// The readers pad To and From to 20 characters; confirming keeps 19.
const KovAddCase addCases[] = {
    {"Word 1 document",
     "BUDGET.DOC",
     WordDocument(WORD1_MAGIC, WORD1_BLOCK_POS_OFFSET, 600,
                  {"", "", "Board", "Budget 1993", "", "", "J. Smith"}),
     {},
     "Board",
     "J. Smith",
     "Budget 1993"},
    {"Word 2 document",
     "NEWSSLID.DOC",
     Sample("NEWSSLID.DOC"),
     {},
     "NEWS intro slides",
     "Chris Rusbridge",
     ""},
    {"mail file", "mail.msg", "\x03\nTo: Ann\r\nFrom: Bob\r\nSubject: Hi\r\n", {}, "Ann", "Bob", "Hi"},
    {"text file", "note.txt", "Subj: Lunch\r\nTo: Jane Smith\r\n\r\ntext\r\n", {}, "Jane Smith", "", "Lunch"},
    {"options win over the file",
     "note.txt",
     "To: Jane\r\nFrom: Joe\r\nSubject: S\r\n",
     {"--to", "Given", "--subject", "Typed"},
     "Given",
     "Joe",
     "Typed"},
};

class KovAddFields : public KovAdd, public ::testing::WithParamInterface<KovAddCase> {};

TEST_P(KovAddFields, TakenFromTheFileUnlessGiven)
{
    const KovAddCase& c = GetParam();
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    EXPECT_EQ(FileAndList(c.name, c.bytes, c.options), Columns(c.to, c.from, c.subject));
}

INSTANTIATE_TEST_SUITE_P(Cases, KovAddFields, ::testing::ValuesIn(addCases));

}  // namespace
