// The full path of a file named in a chooser, a drop or an add.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "state/state.h"

namespace {

struct JoinCase {
    const char* directory;
    const char* name;
    const char* expected;
};

TEST(JoinPath, JoinsTheListedDirectoryAndTheName)
{
    const JoinCase cases[] = {
        {"/home/ann/docs", "ARCHIVE.KOV", "/home/ann/docs/ARCHIVE.KOV"},
        {"/", "ARCHIVE.KOV", "/ARCHIVE.KOV"},
        {"/home/ann/", "ARCHIVE.KOV", "/home/ann/ARCHIVE.KOV"},
        {"/home/ann", "old/ARCHIVE.KOV", "/home/ann/old/ARCHIVE.KOV"},
        // A name typed with its whole path is where it says.
        {"/home/ann", "/srv/files/ARCHIVE.KOV", "/srv/files/ARCHIVE.KOV"},
        {"", "ARCHIVE.KOV", "ARCHIVE.KOV"},
        // A name on a drive of the drive table is resolved later, as it is.
        {"/home/ann", "A:LETTERS.KOV", "A:LETTERS.KOV"},
        {"/home/ann\\", "ARCHIVE.KOV", "/home/ann\\ARCHIVE.KOV"},
        {"C:\\", "LETTER.DOC", "C:\\LETTER.DOC"},
        {"C:\\WORK", "LETTER.DOC", "C:\\WORK/LETTER.DOC"},
    };
    for (const JoinCase& c : cases) {
        char out[HOST_PATH_ROOM];
        JoinPath(c.directory, c.name, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.directory << " + " << c.name;
    }
}

TEST(JoinPath, APathThatDoesNotFitIsNotCut)
{
    std::string directory = "/" + std::string(HOST_PATH_ROOM - 10, 'd');
    char out[HOST_PATH_ROOM];
    JoinPath(directory.c_str(), "ARCHIVE.KOV", out, sizeof out);
    EXPECT_STREQ(out, "");
    char small[12];
    JoinPath("/a", "ARCHIVE.KOV", small, sizeof small);
    EXPECT_STREQ(small, "");
}

}  // namespace

// The places the profile remembers are written whole, so that they name the
// same file from any directory.
TEST(AbsolutePath, ARelativePathIsTakenFromTheCurrentDirectory)
{
    char here[HOST_PATH_ROOM];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string cwd = here;
    const struct {
        const char* path;
        std::string absolute;
    } cases[] = {
        {"LETTERS.KOV", cwd + "/LETTERS.KOV"}, {"./sub/F.KOV", cwd + "/sub/F.KOV"},          {".", cwd},
        {"/home/me/F.KOV", "/home/me/F.KOV"},  {"A:\\LETTERS\\F.KOV", "A:\\LETTERS\\F.KOV"}, {"", ""},
    };
    for (const auto& c : cases) {
        char out[HOST_PATH_ROOM];
        AbsolutePath(c.path, out, sizeof out);
        EXPECT_EQ(out, c.absolute) << c.path;
    }
    char small[8];
    AbsolutePath("LETTERS.KOV", small, sizeof small);
    EXPECT_STREQ(small, "");
}
