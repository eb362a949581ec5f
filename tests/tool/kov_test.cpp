// kov run as a script runs it: its output, its messages on standard error and
// its exit status, over folders it makes and folders made here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "state/state.h"
#include "store/store.h"

namespace {

struct KovRun {
    int status;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

void Patch(const std::string& path, long at, const std::string& bytes)
{
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(at);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

class KovTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quorvane-kov-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("QUORVANE_WININI", Path("WIN.INI").c_str(), 1);
        ConsoleSetQuiet(true);
        DosResetFaults();
    }
    void TearDown() override
    {
        CloseFolder();
        DosResetFaults();
        std::filesystem::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // Runs kov with `args` in the scratch directory (or `cwd` below it).
    KovRun Kov(std::vector<std::string> args, const std::string& cwd = "")
    {
        std::string out = Path(".out"), err = Path(".err");
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir((cwd.empty() ? dir : Path(cwd)).c_str()) != 0) _exit(99);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char*> argv{(char*)KOV_PATH};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(KOV_PATH, argv.data());
            _exit(98);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    }
    std::string dir;
};

TEST_F(KovTest, HelpAndBadUsage)
{
    KovRun help = Kov({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* c : {"kov new", "kov list", "kov add", "kov extract", "kov delete", "kov check",
                          "kov info", "--columns"})
        EXPECT_NE(help.out.find(c), std::string::npos) << c;
    EXPECT_NE(Kov({"help", "add"}).out.find("--delete-added"), std::string::npos);
    EXPECT_NE(Kov({"extract", "--help"}).out.find("--drive"), std::string::npos);

    const std::vector<std::string> bad[] = {
        {},
        {"bogus"},
        {"new"},
        {"list", "F.KOV", "--columns", "id,weight"},
        {"add", "F.KOV"},
        {"add", "F.KOV", "A.TXT", "--date", "3-5-93"},
        {"add", "F.KOV", "A.TXT", "--external", "--delete-added"},
        {"add", "F.KOV", "A.TXT", "--to"},
        {"extract", "F.KOV", "0"},
        {"extract", "F.KOV", "65536"},
        {"delete", "F.KOV", "x"},
    };
    for (const auto& args : bad) {
        KovRun r = Kov(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(Path("F.KOV")));
}

TEST_F(KovTest, NewAddListExtractDeleteRoundTrip)
{
    WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=3\n");
    KovRun made = Kov({"new", "LETTERS"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "LETTERS.KOV\n");
    EXPECT_EQ(std::filesystem::file_size(Path("LETTERS.KOV")), (uintmax_t)FOLDER_FRESH_SIZE);
    EXPECT_EQ(Kov({"new", "LETTERS.KOV"}).err, "?Open Failed, File already exits - LETTERS.KOV\n");

    std::string report(70000, 'r');
    for (size_t i = 0; i < report.size(); i++) report[i] = (char)(i % 251);
    WriteFile(Path("A.TXT"), "alpha");
    WriteFile(Path("My Report.pdf"), report);
    KovRun added = Kov({"add", "LETTERS.KOV", "A.TXT", "My Report.pdf", "--to", "Bob", "--subject",
                     std::string(50, 's'), "--date", "3/5/93"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "1\tA.TXT\n2\tMy Report.pdf\n");
    EXPECT_TRUE(std::filesystem::exists(Path("A.TXT")));

    KovRun listed = Kov({"list", "LETTERS.KOV"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "      ID       Name  \n       1 A       TXT \n       2 My_Reporpdf \n");
    KovRun columns = Kov({"list", "LETTERS.KOV", "--columns", "id,size,date,to,subject"});
    EXPECT_EQ(columns.out,
              "      ID     Size     Date          To                           Subject                  \n"
              "       1          5  3/ 5/93 Bob                  " + std::string(39, 's') + " \n"
              "       2      70000  3/ 5/93 Bob                  " + std::string(39, 's') + " \n");
    EXPECT_EQ(Kov({"list", "LETTERS.KOV", "--columns", "0"}).out, "\n\n\n");

    std::filesystem::create_directory(Path("out"));
    KovRun extracted = Kov({"extract", "../LETTERS.KOV", "2"}, "out");
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_TRUE(ReadFile(Path("out/My_Repor.pdf")) == report);
    WriteFile(Path("out/A.TXT"), "mine");
    KovRun again = Kov({"extract", "../LETTERS.KOV", "1"}, "out");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "?Open Failed, File already exits - A.TXT: File exists\n");
    EXPECT_EQ(ReadFile(Path("out/A.TXT")), "mine");
    EXPECT_EQ(Kov({"extract", "LETTERS.KOV", "1", "-o", "out/missing/A.TXT"}).err,
              "?Open Failed for file - out/missing/A.TXT: No such file or directory\n");
    ASSERT_EQ(Kov({"extract", "LETTERS.KOV", "1", "-o", "out/alpha"}).status, 0);
    EXPECT_EQ(ReadFile(Path("out/alpha")), "alpha");

    EXPECT_EQ(Kov({"delete", "LETTERS.KOV", "1"}).status, 0);
    KovRun deleted = Kov({"extract", "LETTERS.KOV", "1", "-o", "out/deleted"});
    EXPECT_EQ(deleted.status, 1);
    EXPECT_EQ(deleted.err, "Document deleted, text not available\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out/deleted")));
    KovRun none = Kov({"delete", "LETTERS.KOV", "9"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "?No document 9 in LETTERS.KOV\n");

    KovRun checked = Kov({"check", "LETTERS.KOV"});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "LETTERS.KOV: no damage found\n");
}

TEST_F(KovTest, AddTakesTheFilesDateAndOnlyItsOwnFlags)
{
    // No WIN.INI: SETTINGS has every bit set, External Volume and Delete
    // Added among them; kov add heeds only its options.
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("OLD.TXT"), "old");
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = 93;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 12;
    time_t when = mktime(&t);
    struct utimbuf times = {when, when};
    ASSERT_EQ(utime(Path("OLD.TXT").c_str(), &times), 0);
    ASSERT_EQ(Kov({"add", "F.KOV", "OLD.TXT"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(Path("OLD.TXT")));
    WriteFile(Path("GONE.TXT"), "gone");
    ASSERT_EQ(Kov({"add", "F.KOV", Path("GONE.TXT"), "--delete-added", "--date", "12/31/1993"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("GONE.TXT")));
    KovRun listed = Kov({"list", "F.KOV", "--columns", "id,size,date"});
    EXPECT_EQ(listed.out, "      ID     Size     Date  \n       1          3  3/ 5/93\n"
                          "       2          4 12/31/201\n");
    // The first file that cannot be filed stops the rest.
    KovRun stopped = Kov({"add", "F.KOV", "MISSING.TXT", "OLD.TXT"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.err, "kov: MISSING.TXT: No such file or directory\n");
    EXPECT_EQ(Kov({"list", "F.KOV", "--columns", "id"}).out, "      ID\n       1\n       2\n");
}

TEST_F(KovTest, ExternalVolumeDocumentsComeFromTheDriveNamed)
{
    // The document is filed here, where the volume label can be fixed.
    std::filesystem::create_directories(Path("vol/LETTERS"));
    std::filesystem::create_directories(Path("copy/LETTERS"));
    WriteFile(Path("vol/LETTERS/REPORT.TXT"), "on the volume");
    WriteFile(Path("copy/LETTERS/REPORT.TXT"), "on the copy");
    WriteFile(Path("WIN.INI"), "[Drives]\nA=" + Path("vol") + "\nB=" + Path("copy") + "\n");
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                  Path("F.KOV").c_str());
    ASSERT_EQ(CreateFolderFile(0), CREATE_FOLDER_OK);
    DosSetTestVolumeLabel("ARCHIVE1");
    options.SettingsFlags = SF_EXTERNAL_VOLUME;
    std::snprintf(chooser.chosenDirectory, sizeof chooser.chosenDirectory, "A:\\LETTERS");
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "REPORT.TXT");
    ASSERT_EQ(AddDocument(), 0);
    CloseFolder();

    ASSERT_EQ(Kov({"extract", "F.KOV", "1", "-o", "fromA"}).status, 0);
    EXPECT_EQ(ReadFile(Path("fromA")), "on the volume");
    ASSERT_EQ(Kov({"extract", "F.KOV", "1", "-o", "fromB", "--drive", "b:"}).status, 0);
    EXPECT_EQ(ReadFile(Path("fromB")), "on the copy");
    ASSERT_EQ(Kov({"extract", "F.KOV", "1", "-o", "fromDir", "--drive", Path("copy")}).status, 0);
    EXPECT_EQ(ReadFile(Path("fromDir")), "on the copy");

    KovRun missing = Kov({"extract", "F.KOV", "1", "-o", "none", "--drive", Path("vol/LETTERS")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Failed to open EXTERNAL file - " + Path("vol/LETTERS/LETTERS/REPORT.TXT") + "\n");
    EXPECT_FALSE(std::filesystem::exists(Path("none")));
    KovRun unknown = Kov({"extract", "F.KOV", "1", "-o", "none", "--drive", "Q"});
    EXPECT_EQ(unknown.err, "Failed to open EXTERNAL file - Q:\\LETTERS\\REPORT.TXT\n");
    EXPECT_FALSE(std::filesystem::exists(Path("none")));
}

TEST_F(KovTest, DamagedFoldersAreReportedAndLeftAlone)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("A.TXT"), "0123456789");
    ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT"}).status, 0);
    // The stored name is foreign input: it never leads out of the directory.
    Patch(Path("F.KOV"), 260 + 89, "../../x     ");
    std::filesystem::create_directory(Path("out"));
    ASSERT_EQ(Kov({"extract", "../F.KOV", "1"}, "out").status, 0);
    EXPECT_EQ(ReadFile(Path("out/.._.._x.")), "0123456789");

    std::filesystem::resize_file(Path("F.KOV"), FOLDER_FRESH_SIZE + 4);
    KovRun cut = Kov({"extract", "F.KOV", "1", "-o", "cut"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "?Document is damaged - cut\n");
    EXPECT_EQ(ReadFile(Path("cut")), "0123");
    KovRun checked = Kov({"check", "F.KOV"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.err, "?Damaged folder F.KOV: document 1: its 10 bytes at 16644 run past the end of the file.\n");

    Patch(Path("F.KOV"), 256, std::string("\x00\x00\x01\x00", 4));
    const std::string damaged = ReadFile(Path("F.KOV"));
    const std::string text = "?Damaged folder F.KOV: an index block lies beyond the end of the file.\n";
    KovRun listed = Kov({"list", "F.KOV", "--columns", "id"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "      ID\n       1\n");
    EXPECT_EQ(listed.err, text);
    KovRun added = Kov({"add", "F.KOV", "A.TXT"});
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.err, text + "?Damaged folder F.KOV: nothing can be added to it.\n");
    EXPECT_EQ(Kov({"check", "F.KOV"}).err, checked.err + text);
    EXPECT_EQ(ReadFile(Path("F.KOV")), damaged);

    KovRun absent = Kov({"list", "NONE.KOV"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, "?Open failed for file NONE.KOV: No such file or directory\n");
}

}  // namespace
