// The names of an extraction: the rebuilt file name, the proposed target and
// the External Volume file found through the drive table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "extract/extract.h"
#include "tests/support/storefixture.h"

namespace {

// The zeroed thirteenth byte ends the text even when all twelve stored bytes are used. Taking a
// std::string keeps a NUL inside the name, which a plain char pointer would lose before the copy.
std::string Rebuilt(const std::string& stored)
{
    char fileName[13] = {};
    std::memcpy(fileName, stored.data(), stored.size() < 12 ? stored.size() : 12);
    char out[REBUILT_NAME_ROOM];
    RebuildFileName(fileName, out, sizeof out);
    return out;
}

// Without a blank to divide it, the name splits after eight bytes and three more follow the dot,
// so "ABCDEFGHIJKL" loses its L. A single word still gets its dot.
TEST(RebuildFileName, FollowsTheStoredWords)
{
    struct Case {
        std::string stored;
        const char* name;
    } cases[] = {
        {"LETTER  DOC ", "LETTER.DOC"},
        {"A       TXT ", "A.TXT"},
        {"BUDGET93XLS ", "BUDGET93.XLS"},
        {"ABCDEFGHIJKL", "ABCDEFGH.IJK"},
        {"README      ", "README."},
        {"A       B.C ", "A.B.C"},
        // Only the first two words count.
        {"MY FILE TXT ", "MY.FILE"},
        {"  LEAD  TXT ", "LEAD.TXT"},
        // A stored name ends at a NUL byte.
        {std::string("AB\0     TXT ", 12), "AB."},
    };
    for (const Case& c : cases) EXPECT_EQ(Rebuilt(c.stored), c.name) << c.stored;
}

// The round trip loses things, and the table fixes which: the directory and leading dots go,
// "VeryLongName" is cut to eight characters and "markdown" to four. A blank inside the name comes
// back as "_", because a blank would separate words.
TEST(RebuildFileName, GivesBackTheNameAFileWasStoredUnder)
{
    const struct {
        const char* path;
        const char* rebuilt;
    } cases[] = {
        {"LETTER.DOC", "LETTER.DOC"},
        {"A.TXT", "A.TXT"},
        {"REPORT", "REPORT."},
        {"A.B.C", "A.B.C"},
        {"BUDGET93.XLS", "BUDGET93.XLS"},
        {"/home/me/mail/NOTE.TXT", "NOTE.TXT"},
        {"C:\\MAIL\\NOTE.TXT", "NOTE.TXT"},
        {"..hidden.txt", "hidden.txt"},
        {"Quarterly Report.pdf", "Quarterl.pdf"},
        {"archive.tar.gz", "archive.tar."},
        {"VeryLongName", "VeryLong."},
        {"my doc.txt", "my_doc.txt"},
        {"notes.markdown", "notes.mark"},
    };
    for (const auto& c : cases) {
        char stored[13] = {};
        BuildStoredFileName(c.path, stored);
        char rebuilt[REBUILT_NAME_ROOM];
        RebuildFileName(stored, rebuilt, sizeof rebuilt);
        EXPECT_STREQ(rebuilt, c.rebuilt) << c.path;
    }
}

// Separators and colons turn into "_", so the result cannot point into another directory:
// "/ETC/PAS" gives "_ETC_PAS" and "SWD" follows the dot. Names made of dots or blanks must not
// come out as "", "." or "..".
TEST(RebuildFileName, NamesOneFileInTheTargetDirectory)
{
    struct Case {
        const char* stored;
        const char* name;
    } cases[] = {
        {"../../x     ", ".._.._x."}, {"/ETC/PASSWD ", "_ETC_PAS.SWD"}, {"A\\B     TXT ", "A_B.TXT"},
        {"            ", "_"},        {".           ", "__"},           {"..          ", "..."},
        {"C:X     TXT ", "C_X.TXT"},  {"a/b     c/d ", "a_b.c_d"},
    };
    for (const Case& c : cases) EXPECT_EQ(Rebuilt(c.stored), c.name) << c.stored;
}

// A stored name becomes a host name through the one decoding, as UTF-8; the
// rebuilt name itself keeps the stored bytes (the External Volume's name).
TEST(HostFileName, IsTheRebuiltNameAsUtf8)
{
    // A lone byte E9 becomes the two bytes C3 A9, while bytes that already form UTF-8 pass
    // unchanged. In the last case eleven stored bytes grow to 8 * 3 + 1 + 3 * 3 = 34, so a host
    // name needs more room than a rebuilt one.
    const struct {
        const char* stored;
        const char* host;
    } cases[] = {
        {"LETTER  DOC ", "LETTER.DOC"},
        {"caf\xe9    txt ", "caf\xc3\xa9.txt"},
        {"a\xc3\x9c\xc3\x9c\xc3\x9c txt ", "a\xc3\x9c\xc3\x9c\xc3\x9c.txt"},
        {"\x80\x80\x80\x80\x80\x80\x80\x80\x93\x94\x99 ",
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac."
         "\xe2\x80\x9c\xe2\x80\x9d\xe2\x84\xa2"},
    };
    for (const auto& c : cases) {
        char fileName[13] = {};
        std::memcpy(fileName, c.stored, 12);
        char host[HOST_NAME_ROOM];
        HostFileName(fileName, host, sizeof host);
        EXPECT_STREQ(host, c.host) << c.stored;
    }
    EXPECT_EQ(Rebuilt("caf\xe9    txt "), "caf\xe9.txt");
}

// What follows the first colon of the reference is put after the drive letter, whose case is kept.
// A reference without a colon adds no directory.
TEST(BuildExternalName, TakesTheDirectoryAfterTheLabel)
{
    struct Case {
        int letter;
        const char* ref;
        const char* external;
    } cases[] = {
        {'a', "ARCHIVE1:\\LETTERS\\", "a:\\LETTERS\\REPORT.TXT"},
        {'B', "ARCHIVE1:\\\\", "B:\\\\REPORT.TXT"},
        {'A', "ARCHIVE1", "A:REPORT.TXT"},
        {'A', "DISK:ONE:\\X\\", "A:ONE:\\X\\REPORT.TXT"},
    };
    for (const Case& c : cases) {
        char out[HOST_PATH_ROOM];
        BuildExternalName(c.letter, c.ref, "REPORT.TXT", out, sizeof out);
        EXPECT_STREQ(out, c.external) << c.ref;
    }
}

class ExternalNameTest : public StoreTest {};

TEST_F(ExternalNameTest, ResolvesThroughTheDriveTableWithoutRegardToCase)
{
    std::filesystem::create_directories(Path("vol/letters"));
    WriteFile(Path("vol/letters/Report.txt"), "r");
    WriteFile(Path("vol/letters/README"), "bare");
    WriteFile(Path("WIN.INI"), "[Drives]\nA=" + Path("vol") + "\n");
    struct Case {
        const char* shown;
        std::string path;
    } cases[] = {
        {"a:\\LETTERS\\REPORT.TXT", Path("vol/letters/Report.txt")},
        {"A:\\letters\\Report.txt", Path("vol/letters/Report.txt")},
        // The volume's own system read README. as README.
        {"A:\\LETTERS\\README.", Path("vol/letters/README")},
        {"A:\\LETTERS\\MISSING.TXT", Path("vol/letters/MISSING.TXT")},
    };
    // A listed drive gives 1 even when the file is absent: the directory takes its spelling from
    // the disk and MISSING.TXT stays as given, so the failure only shows when the file is opened.
    for (const Case& c : cases) {
        char path[HOST_PATH_ROOM];
        EXPECT_EQ(ResolveExternalName(c.shown, path, sizeof path), 1) << c.shown;
        EXPECT_EQ(path, c.path) << c.shown;
    }
    // The old text proves that a failed lookup empties the buffer.
    char path[HOST_PATH_ROOM] = "stale";
    EXPECT_EQ(ResolveExternalName("Q:\\LETTERS\\REPORT.TXT", path, sizeof path), 0);
    EXPECT_STREQ(path, "");
}

}  // namespace
