// kov run as a script runs it: its output, its messages on standard error and
// its exit status, over folders it makes and folders made here.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/kernel/spawn.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/files.h"
#include "store/store.h"

namespace {

// What one run of kov left behind. A status from 0 to 127 is normally the exit status, 128 and
// above means a signal, and -1 that no end could be determined. 98 and 99 come from the forked
// child itself, when kov could not be executed or the directory not entered.
struct KovRun {
    int status;
    std::string out;
    std::string err;
};

class KovTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("kov");
        ASSERT_FALSE(dir.empty());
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
    std::string Path(const std::string& name) const
    {
        return dir + "/" + name;
    }
    // Files A:\LETTERS\NAME into a new F.KOV as an External Volume
    // document on the volume labelled ARCHIVE1, through the program's own add.
    void FileExternalDocument(const char* name)
    {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                      Path("F.KOV").c_str());
        ASSERT_EQ(CreateFolderFile(0), CREATE_FOLDER_OK);
        DosSetTestVolumeLabel("ARCHIVE1");
        optionState.SettingsFlags = SF_EXTERNAL_VOLUME;
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "A:\\LETTERS");
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
        ASSERT_EQ(AddDocument(), 0);
        CloseFolder();
    }

    // Runs kov with `args` in the scratch directory (or `cwd` below it).
    KovRun Kov(std::vector<std::string> args, const std::string& cwd = "")
    {
        return KovWith(args, cwd, {});
    }

    struct Io {
        std::string input;        // standard input's bytes
        std::string outputFile;   // standard output into this file instead (/dev/full)
        bool closedPipe = false;  // standard output a pipe whose reader is gone
        bool ignorePipeSignal = false;
    };
    KovRun KovWith(std::vector<std::string> args, const std::string& cwd, const Io& io)
    {
        std::string in = Path(".in");
        WriteFile(in, io.input);
        int pipeEnds[2] = {-1, -1};
        if (io.closedPipe && pipe2(pipeEnds, O_CLOEXEC) != 0) return {-1, "", ""};
        if (io.closedPipe) close(pipeEnds[0]);
        int input = open(in.c_str(), O_RDONLY | O_CLOEXEC);
        int output = io.closedPipe ? pipeEnds[1]
                     : io.outputFile.empty()
                         ? SPAWN_CAPTURE
                         : open(io.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        SpawnOptions options;
        // A signal ignored when a program starts stays ignored: the shell's
        // trap hands kov a SIGPIPE it does not get.
        if (io.ignorePipeSignal) options.args = {"/bin/sh", "-c", "trap '' PIPE; exec \"$0\" \"$@\""};
        options.args.push_back(KOV_PATH);
        options.args.insert(options.args.end(), args.begin(), args.end());
        options.directory = cwd.empty() ? dir : Path(cwd);
        options.input = input;
        options.output = output;
        options.timeoutMs = 50000;
        SpawnResult r = Spawn(options);
        close(input);
        if (output >= 0) close(output);
        return {r.error ? -1 : r.status, r.output, r.errors};
    }
    std::string dir;
};

// kov print runs in a helper program of its own, which keeps Qt out of
// every other command; the hand-over keeps the arguments, the output and
// the exit status, and a kov without its helper says so.
TEST_F(KovTest, PrintRunsThroughItsHelper)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("A.TXT"), "To: Ann\r\n\r\nalpha");
    ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT"}).status, 0);
    KovRun printed = Kov({"print", "F.KOV", "--pdf=index.pdf"});
    EXPECT_EQ(printed.status, 0) << printed.err;
    // A PDF file begins with these five characters, which is enough to tell that the helper wrote
    // a document and not an error text.
    EXPECT_EQ(ReadFile(Path("index.pdf")).substr(0, 5), "%PDF-");
    EXPECT_NE(Kov({"print", "--help"}).out.find("--pdf"), std::string::npos);
    KovRun bad = Kov({"print"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("print takes one FOLDER"), std::string::npos) << bad.err;
    // A WIN.INI that cannot be read is told once, by the helper that prints.
    std::filesystem::remove(Path("WIN.INI"));
    // A directory in the place of WIN.INI exists but cannot be read as a file, and this works for
    // any user, unlike taking away the read permission, which root would not notice.
    ASSERT_EQ(mkdir(Path("WIN.INI").c_str(), 0755), 0);
    KovRun refused = Kov({"print", "F.KOV", "--pdf=again.pdf"});
    EXPECT_EQ(refused.status, 0) << refused.err;
    size_t first = refused.err.find("the defaults are used");
    EXPECT_NE(first, std::string::npos) << refused.err;
    // The second search starts one character after the first hit, so it finds only a repetition of
    // the message.
    EXPECT_EQ(refused.err.find("the defaults are used", first + 1), std::string::npos) << refused.err;
    ASSERT_EQ(rmdir(Path("WIN.INI").c_str()), 0);

    // The same kov alone in a directory of its own.
    ASSERT_EQ(mkdir(Path("bin").c_str(), 0755), 0);
    // copy_file keeps the permission bits, so the copy can be executed. Its helper is not copied
    // along, which is the condition tested here.
    std::filesystem::copy_file(KOV_PATH, Path("bin/kov"));
    // Kov() runs the binary at KOV_PATH, so the copy has to be started through the shell. It is
    // called by a relative path, yet the message is expected to name the helper by the full path
    // of its directory.
    std::string run = "cd '" + dir + "' && bin/kov print F.KOV --pdf=lost.pdf >out 2>err";
    int status = std::system(run.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_NE(ReadFile(Path("err")).find("kov: print needs its helper " + dir + "/bin/"), std::string::npos)
        << ReadFile(Path("err"));
    EXPECT_FALSE(std::filesystem::exists(Path("lost.pdf")));
    // A command other than print has to work without the helper, which shows that the failure
    // above is confined to printing.
    run = "cd '" + dir + "' && bin/kov list F.KOV >out 2>err";
    EXPECT_EQ(std::system(run.c_str()), 0) << ReadFile(Path("err"));
}

// The print helper asks Qt's print support for the default queue, as the
// desktop program does: `lpstat -d` is never run. An lpstat on the PATH
// notes each run and knows no queue, so nothing reaches a printer.
TEST_F(KovTest, PrintAsksQtForTheDefaultQueue)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    ASSERT_EQ(mkdir(Path("bin").c_str(), 0755), 0);
    WriteScript(Path("bin/lpstat"), "echo \"$*\" >> '" + Path("lpstat.log") +
                                        "'\necho 'system default destination: office'\n[ \"$1\" = -d ]");
    std::string run =
        "cd '" + dir + "' && PATH='" + Path("bin") + "':\"$PATH\" " KOV_PATH " print F.KOV >out 2>err";
    int status = std::system(run.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << ReadFile(Path("err"));
    EXPECT_EQ(ReadFile(Path("lpstat.log")).find("-d"), std::string::npos) << ReadFile(Path("lpstat.log"));
}

TEST_F(KovTest, HelpAndBadUsage)
{
    KovRun help = Kov({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* c : {"kov new", "kov list", "kov add", "kov extract", "kov delete", "kov check",
                          "kov info", "--columns"})
        EXPECT_NE(help.out.find(c), std::string::npos) << c;
    EXPECT_NE(Kov({"help", "add"}).out.find("--delete-added"), std::string::npos);
    EXPECT_NE(Kov({"extract", "--help"}).out.find("--drive"), std::string::npos);

    // Each entry is refused for its form alone. F.KOV does not exist in this test, so a command
    // that got as far as opening it would end with status 1 and not with 2. The year 2156 is 256
    // years after 1900 and no longer fits the single byte that stores it, and 65536 is one more
    // than the largest 16-bit document ID.
    const std::vector<std::string> bad[] = {
        {},
        {"bogus"},
        {"new"},
        {"list", "F.KOV", "--columns", "id,weight"},
        {"add", "F.KOV"},
        {"add", "F.KOV", "A.TXT", "--date", "3-5-93"},
        {"add", "F.KOV", "A.TXT", "--date", "3/5/2156"},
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
    // The refused commands, "new" without a name among them, must not have created anything.
    EXPECT_FALSE(std::filesystem::exists(Path("F.KOV")));
}

TEST_F(KovTest, NewAddListExtractDeleteRoundTrip)
{
    WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=3\n");
    KovRun made = Kov({"new", "LETTERS"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "LETTERS.KOV\n");
    EXPECT_EQ(std::filesystem::file_size(Path("LETTERS.KOV")), (uintmax_t)FOLDER_FRESH_SIZE);
    EXPECT_EQ(Kov({"new", "LETTERS.KOV"}).err, "kov: LETTERS.KOV: File exists\n");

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
              "       1          5  3/ 5/93 Bob                  " +
                  std::string(39, 's') +
                  " \n"
                  "       2      70000  3/ 5/93 Bob                  " +
                  std::string(39, 's') + " \n");
    EXPECT_EQ(Kov({"list", "LETTERS.KOV", "--columns", "0"}).out, "\n\n\n");

    std::filesystem::create_directory(Path("out"));
    KovRun extracted = Kov({"extract", "../LETTERS.KOV", "2"}, "out");
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_TRUE(ReadFile(Path("out/My_Repor.pdf")) == report);
    WriteFile(Path("out/A.TXT"), "mine");
    KovRun again = Kov({"extract", "../LETTERS.KOV", "1"}, "out");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "kov: A.TXT: File exists\n");
    EXPECT_EQ(ReadFile(Path("out/A.TXT")), "mine");
    EXPECT_EQ(Kov({"extract", "LETTERS.KOV", "1", "-o", "out/missing/A.TXT"}).err,
              "kov: out/missing/A.TXT: No such file or directory\n");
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
    // kov add heeds only its own options, never those of SETTINGS.
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("OLD.TXT"), "old");
    ASSERT_TRUE(DateFile(Path("OLD.TXT"), 1993, 3, 5));
    ASSERT_EQ(Kov({"add", "F.KOV", "OLD.TXT"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(Path("OLD.TXT")));
    WriteFile(Path("GONE.TXT"), "gone");
    ASSERT_EQ(Kov({"add", "F.KOV", Path("GONE.TXT"), "--delete-added", "--date", "12/31/1993"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("GONE.TXT")));
    KovRun listed = Kov({"list", "F.KOV", "--columns", "id,size,date"});
    EXPECT_EQ(listed.out,
              "      ID     Size     Date  \n       1          3  3/ 5/93\n"
              "       2          4 12/31/93\n");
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
    // Both directories hold the same relative path with different contents, so what comes out
    // tells which of them was read.
    WriteFile(Path("vol/LETTERS/REPORT.TXT"), "on the volume");
    WriteFile(Path("copy/LETTERS/REPORT.TXT"), "on the copy");
    WriteFile(Path("WIN.INI"), "[Drives]\nA=" + Path("vol") + "\nB=" + Path("copy") + "\n");
    ASSERT_NO_FATAL_FAILURE(FileExternalDocument("REPORT.TXT"));

    // Without --drive the document comes from A:, the drive it was filed from, which WIN.INI maps
    // to vol.
    ASSERT_EQ(Kov({"extract", "F.KOV", "1", "-o", "fromA"}).status, 0);
    EXPECT_EQ(ReadFile(Path("fromA")), "on the volume");
    // The letter is accepted in lower case and with a colon, and B leads to the copy although the
    // document was filed from A.
    ASSERT_EQ(Kov({"extract", "F.KOV", "1", "-o", "fromB", "--drive", "b:"}).status, 0);
    EXPECT_EQ(ReadFile(Path("fromB")), "on the copy");
    ASSERT_EQ(Kov({"extract", "F.KOV", "1", "-o", "fromDir", "--drive", Path("copy")}).status, 0);
    EXPECT_EQ(ReadFile(Path("fromDir")), "on the copy");

    // The stored path LETTERS\REPORT.TXT is appended to the directory given, so naming vol/LETTERS
    // doubles that part and finds nothing.
    KovRun missing = Kov({"extract", "F.KOV", "1", "-o", "none", "--drive", Path("vol/LETTERS")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Failed to open EXTERNAL file - " + Path("vol/LETTERS/LETTERS/REPORT.TXT") + "\n");
    EXPECT_FALSE(std::filesystem::exists(Path("none")));
    // Q has no entry in [Drives], so the message keeps the path in its DOS form. As with the
    // missing file above, no output file may appear.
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
    const std::string cutText =
        "?Damaged folder F.KOV: document 1: its 10 bytes at 16644 run past the end of the file.\n";
    EXPECT_EQ(cut.err, cutText + "?Document is damaged - cut\n");
    EXPECT_EQ(ReadFile(Path("cut")), "0123");
    KovRun checked = Kov({"check", "F.KOV"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.err, cutText);

    Patch(Path("F.KOV"), 256, std::string("\x00\x00\x01\x00", 4));
    const std::string damaged = ReadFile(Path("F.KOV"));
    const std::string text = "?Damaged folder F.KOV: an index block lies beyond the end of the file.\n";
    KovRun listed = Kov({"list", "F.KOV", "--columns", "id"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "      ID\n       1\n");
    // Loading stops at the first damage it meets.
    EXPECT_EQ(listed.err, cutText);
    KovRun added = Kov({"add", "F.KOV", "A.TXT"});
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.err, cutText + "?Damaged folder F.KOV: nothing can be added to it.\n");
    EXPECT_EQ(Kov({"check", "F.KOV"}).err, checked.err + text);
    EXPECT_EQ(ReadFile(Path("F.KOV")), damaged);

    KovRun absent = Kov({"list", "NONE.KOV"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, "kov: NONE.KOV: No such file or directory\n");
}

// One command line with the status and the two outputs it must give. Only out has the "*" form;
// err is compared in full.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // exact; "*" followed by text: the output begins with it
    std::string err;
};

// Adds a small folder and a table-driven check to the fixture. The cases of a table run in order
// in the same directory, so a later case sees the files and documents that an earlier one has
// made.
class KovCommands : public KovTest {
protected:
    // F.KOV with three documents: A.TXT, -dash.txt and a mail, the second deleted.
    void MakeFolder()
    {
        WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=3\n");
        ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
        WriteFile(Path("A.TXT"), "alpha");
        WriteFile(Path("-dash.txt"), "dash");
        WriteFile(Path("mail.txt"), "To: Ann\r\nSubject: Budget\r\n\r\nbody");
        // The "--" ends the options, so that -dash.txt is taken as a file. The IDs follow the
        // order of the arguments: 1, 2 and 3, and the next line deletes document 2.
        ASSERT_EQ(Kov({"add", "F.KOV", "--date=3/5/95", "--", "A.TXT", "-dash.txt", "mail.txt"}).status, 0);
        ASSERT_EQ(Kov({"delete", "F.KOV", "2"}).status, 0);
    }
    void Expect(const std::vector<Case>& cases, const std::string& cwd = "")
    {
        for (const Case& c : cases) {
            KovRun r = Kov(c.args, cwd);
            std::string what = ::testing::PrintToString(c.args);
            EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
            // For "*usage: kov list FOLDER" the leading star is dropped and as many characters of
            // the output as remain are compared. An empty out is compared exactly, so it means
            // that nothing may be printed.
            if (!c.out.empty() && c.out[0] == '*')
                EXPECT_EQ(r.out.substr(0, c.out.size() - 1), c.out.substr(1)) << what;
            else
                EXPECT_EQ(r.out, c.out) << what;
            EXPECT_EQ(r.err, c.err) << what;
        }
    }
};

TEST_F(KovCommands, OptionsHelpAndVersion)
{
    MakeFolder();
    const std::string hint = "Try 'kov list --help'.\n";
    // Misuse ends with status 2 and points to the help of the command concerned, while a search
    // without a hit ends with 1 and prints nothing. After "--" the word -x is a search text, so it
    // gives the 1 of a fruitless search and not the 2 of an unknown option. "Budget" finds
    // document 3 because adding the mail filled its subject from the header line.
    Expect({
        {{"--version"}, 0, "Quorvane 2.17.1\n", ""},
        {{"help", "list"}, 0, "*usage: kov list FOLDER", ""},
        {{"list", "--help"}, 0, "*usage: kov list FOLDER", ""},
        {{"add", "-h"}, 0, "*usage: kov add FOLDER FILE...", ""},
        {{"info", "F.KOV", "--help"}, 0, "*usage: kov info FOLDER", ""},
        {{"help", "bogus"}, 2, "", "kov: unknown command 'bogus'\nTry 'kov help --help'.\n"},
        {{"list", "F.KOV", "--bogus"}, 2, "", "kov: unknown option '--bogus'\n" + hint},
        {{"list", "F.KOV", "-q"}, 2, "", "kov: unknown option '-q'\n" + hint},
        {{"list", "F.KOV", "--format"}, 2, "", "kov: option '--format' takes a value\n" + hint},
        {{"list", "F.KOV", "--format=xml"}, 2, "", "kov: --format takes columns, tsv or json\n" + hint},
        {{"list", "F.KOV", "--format=json", "-z"},
         2,
         "",
         "kov: --null does not go with --format=json\n" + hint},
        {{"list", "F.KOV", "--live", "--deleted"},
         2,
         "",
         "kov: --deleted and --live exclude each other\n" + hint},
        {{"extract", "F.KOV", "1", "-o"},
         2,
         "",
         "kov: option '-o' takes a value\nTry 'kov extract --help'.\n"},
        {{"list", "F.KOV", "--columns=id"}, 0, "      ID\n       1\n       2\n       3\n", ""},
        {{"list", "--columns", "id", "F.KOV", "--live"}, 0, "      ID\n       1\n       3\n", ""},
        {{"list", "F.KOV", "--columns=id", "--deleted"}, 0, "      ID\n       2\n", ""},
        {{"search", "F.KOV", "--index", "Budget"}, 0, "       3 mail    txt \n", ""},
        {{"search", "F.KOV", "--index", "--", "-x"}, 1, "", ""},
        {{"search", "F.KOV", "--index", "nothing"}, 1, "", ""},
    });
    // The different ways of asking for help must print the same text in full; the table above
    // compares only its beginning.
    EXPECT_EQ(Kov({"help", "list"}).out, Kov({"list", "-h"}).out);
}

// The bash completion reads kov help --complete: a line a command, its name
// and the words of its options, a value after "=". Every command of the
// usage has its line, every word is named in that command's help, and the
// words the completion needs are there as it needs them.
TEST_F(KovTest, TheCompletionTableNamesEachCommandAndOptionOfTheHelp)
{
    KovRun table = Kov({"help", "--complete"});
    ASSERT_EQ(table.status, 0) << table.err;
    std::map<std::string, std::vector<std::string>> words;
    std::istringstream lines(table.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string command, word;
        in >> command;
        while (in >> word) words[command].push_back(word);
        EXPECT_EQ(words[command].size() >= 2 ? words[command].back() : "", "--help") << line;
    }
    std::string usage = Kov({"--help"}).out;
    for (const char* c : {"new", "list", "add", "extract", "delete", "check", "repair", "compact", "search",
                          "find", "view", "text", "page", "index", "watch", "print", "info"}) {
        EXPECT_NE(usage.find(std::string("  kov ") + c + " "), std::string::npos) << c;
        EXPECT_TRUE(words.count(c)) << c << " has no line";
    }
    EXPECT_EQ(words.size(), 17u);
    for (const auto& [command, options] : words) {
        std::string help = Kov({command, "--help"}).out;
        for (const std::string& word : options) {
            // A long option is named with its value, a short one alone.
            std::string option = word.substr(0, word.find('='));
            std::string named = option.size() > 2 ? word : option;
            bool found = help.find(" " + named + " ") != std::string::npos ||
                         help.find(" " + named + ",") != std::string::npos ||
                         help.find(" " + named + "\n") != std::string::npos;
            EXPECT_TRUE(found) << command << ": " << named << " is not in its help";
        }
    }
    struct Wanted {
        const char* command;
        std::vector<std::string> words;
    };
    for (const Wanted& w : std::vector<Wanted>{
             {"list", {"--columns=COLUMNS", "--format=FORMAT", "-z", "--null", "--raw", "--live"}},
             {"add", {"--date=M/D/Y", "-r", "--recursive", "-k", "--progress", "--no-progress"}},
             {"extract", {"-o=TARGET", "-d=DIR", "--directory=DIR", "--drive=DRIVE"}},
             {"repair", {"-o=NEW.KOV", "--output=NEW.KOV"}},
             {"search", {"-i", "--ignore-case", "--case"}},
             {"print", {"--pdf=FILE"}},
         }) {
        const std::vector<std::string>& got = words[w.command];
        for (const std::string& word : w.words)
            EXPECT_EQ(std::count(got.begin(), got.end(), word), 1) << w.command << " " << word;
    }
    // An option whose value comes in two forms is one word.
    EXPECT_EQ(std::count_if(words["add"].begin(), words["add"].end(),
                            [](const std::string& word) { return word.rfind("--date", 0) == 0; }),
              1);
}

// What a search looks in and whether it matches case are each its options'
// word, else SETTINGS's, on their own: --case or -i alone still looks where
// SETTINGS says, --index or --text alone keeps the case of SETTINGS, and a
// SETTINGS that names no place to look means the index.
TEST_F(KovCommands, SearchPlacesAndCaseEachFromTheirOwnDefault)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    // Smith is in the index of document 1 only, Budget in the text of 2 only.
    WriteFile(Path("one.txt"), "plain words");
    WriteFile(Path("two.txt"), "the Budget figures");
    ASSERT_EQ(Kov({"add", "F.KOV", "one.txt", "--to=Smith", "--from=x", "--subject=x"}).status, 0);
    ASSERT_EQ(Kov({"add", "F.KOV", "two.txt", "--to=Ann", "--from=x", "--subject=x"}).status, 0);
    const int index = SF_SEARCH_INDEX, text = SF_SEARCH_TEXT, match = SF_MATCH_CASE;
    struct SearchCase {
        int settings;  // the search bits of SETTINGS
        std::vector<std::string> options;
        std::string string;
        std::string ids;  // the IDs found, "" for none
    } cases[] = {
        {0, {}, "smith", "1"},
        {0, {}, "budget", ""},
        {0, {"--case"}, "Smith", "1"},
        {0, {"--case"}, "smith", ""},
        {0, {"--text"}, "budget", "2"},
        {0, {"--text", "--index", "--case"}, "Budget", "2"},
        {text | match, {}, "budget", ""},
        {text | match, {}, "Budget", "2"},
        {text | match, {"-i"}, "budget", "2"},
        {text | match, {"--ignore-case"}, "BUDGET", "2"},
        {text | match, {"--case"}, "Budget", "2"},
        {text | match, {"--index"}, "smith", ""},
        {text | match, {"--index"}, "Smith", "1"},
        {text | match, {"--index", "-i"}, "smith", "1"},
        {text | match, {"-iz"}, "BUDGET", "2"},
        {text, {"--case", "-i"}, "budget", "2"},
        {text, {"-i", "--case"}, "budget", ""},
        {index | text, {"--case"}, "smith", ""},
        {index | text, {"--case"}, "Budget", "2"},
        {index | text, {"-i"}, "SMITH", "1"},
        {index | text, {"--index"}, "budget", ""},
        {index | text | match, {"-i"}, "", "1 2"},
    };
    for (const SearchCase& c : cases) {
        // Only the ID column, so that a hit is its ID.
        WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=" + std::to_string(c.settings | SF_COL_ID) + "\n");
        std::vector<std::string> args = {"search", "F.KOV"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.string);
        KovRun r = Kov(args);
        std::string out = r.out, ids;
        std::replace(out.begin(), out.end(), '\0', '\n');
        std::istringstream words(out);
        for (std::string id; words >> id;) ids += (ids.empty() ? "" : " ") + id;
        std::string what = std::to_string(c.settings) + " " + ::testing::PrintToString(args);
        EXPECT_EQ(ids, c.ids) << what << "\n" << r.out;
        EXPECT_EQ(r.status, c.ids.empty() ? 1 : 0) << what;
        EXPECT_EQ(r.err, "") << what;
    }
}

TEST_F(KovCommands, RecordsAsTsvAndJson)
{
    WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=3\n");
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("a b.txt"), "x");
    // A date its month lacks, a leap day of 2000, 1900 that had none, no date
    // at all: kov add refuses the impossible ones, but a folder written
    // elsewhere may hold them.
    const char* dates[] = {"1/1/95", "2/29/2000", "1/1/95", "1/1/95", "2024-03-05"};
    for (const char* date : dates)
        ASSERT_EQ(Kov({"add", "F.KOV", "a b.txt", std::string("--date=") + date, "--to=tab\there",
                       "--from=back\\slash", "--subject=caf\xe9 \xc3\xa9 \x93q\x94"})
                      .status,
                  0);
    std::string folder = ReadFile(Path("F.KOV"));
    const struct {
        int slot;
        BYTE year, month, day;
    } stored[] = {{0, 95, 2, 30}, {2, 0, 2, 29}, {3, 0, 0, 0}};
    for (const auto& d : stored) {
        size_t at = FOLDER_FIRST_BLOCK_POS + 4 + (size_t)d.slot * INDEX_ENTRY_SIZE + 86;
        folder[at] = (char)d.year;
        folder[at + 1] = (char)d.month;
        folder[at + 2] = (char)d.day;
    }
    WriteFile(Path("F.KOV"), folder);
    ASSERT_EQ(Kov({"delete", "F.KOV", "4"}).status, 0);
    const std::string fields =
        "\ttab\\there\tback\\\\slash\tcaf\xc3\xa9 \xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d\t";
    Expect({
        {{"list", "F.KOV", "--format=tsv"},
         0,
         "id\tname\tsize\tdate\tto\tfrom\tsubject\tdeleted\texternal\n"
         "1\ta_b.txt\t1\t" +
             fields +
             "0\t0\n"
             "2\ta_b.txt\t1\t2000-02-29" +
             fields +
             "0\t0\n"
             "3\ta_b.txt\t1\t" +
             fields +
             "0\t0\n"
             "4\ta_b.txt\t1\t" +
             fields +
             "1\t0\n"
             "5\ta_b.txt\t1\t2024-03-05" +
             fields + "0\t0\n",
         ""},
        {{"list", "F.KOV", "--format=tsv", "-z", "--deleted"},
         0,
         std::string("id\tname\tsize\tdate\tto\tfrom\tsubject\tdeleted\texternal") + std::string(1, '\0') +
             "4\ta_b.txt\t1\t" + fields + "1\t0" + std::string(1, '\0'),
         ""},
        {{"search", "F.KOV", "--index", "2024", "--format=json"}, 1, "[]\n", ""},
    });
    // The control character of the To field is shown as "?" in the columns.
    KovRun columns = Kov({"list", "F.KOV", "--columns=to,subject", "--live"});
    EXPECT_NE(columns.out.find(" tab?here  "), std::string::npos) << columns.out;
    // --raw gives the stored bytes; without it Windows-1252 bytes are decoded.
    KovRun raw = Kov({"list", "F.KOV", "--columns=subject", "--live", "--raw"});
    EXPECT_NE(raw.out.find(" caf\xe9 \xc3\xa9 \x93q\x94 "), std::string::npos) << raw.out;
    KovRun rawTsv = Kov({"search", "F.KOV", "--index", "--format=tsv", "--raw", "caf"});
    EXPECT_NE(rawTsv.out.find("\tcaf\xe9 \xc3\xa9 \x93q\x94\t"), std::string::npos) << rawTsv.out;
    EXPECT_EQ(Kov({"list", "F.KOV", "--format=json", "--raw"}).status, 2);
    KovRun json = Kov({"list", "F.KOV", "--format=json", "--deleted"});
    EXPECT_EQ(json.out,
              "[\n  {\"id\": 4, \"name\": \"a_b.txt\", \"size\": 1, \"date\": \"\", \"to\": \"tab\\there\", "
              "\"from\": \"back\\\\slash\", \"subject\": \"caf\xc3\xa9 \xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d\", "
              "\"deleted\": true, \"external\": false}\n]\n");
    std::string command =
        "cd " + dir + " && " KOV_PATH " list F.KOV --format=json | python3 -m json.tool > parsed";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(ReadFile(Path("parsed")).find("\"date\": \"2024-03-05\""), std::string::npos);
    EXPECT_EQ(Kov({"list", "F.KOV", "--format=json", "--live", "--deleted"}).status, 2);
}

// --date takes M/D/Y with the year in full or in two digits, and
// YYYY-MM-DD; a date that never was is refused with the reason, and the
// folder is left as it was.
TEST_F(KovCommands, DatesAreTakenAsTheAddDialogTakesThem)
{
    WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=3\n");
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("A.TXT"), "x");
    const struct {
        const char* date;
        const char* stored;  // as kov list --format=tsv gives it
    } taken[] = {
        {"2024-12-13", "2024-12-13"}, {"12/13/2024", "2024-12-13"}, {"2/29/2000", "2000-02-29"},
        {"6/5/79", "2079-06-05"},     {"6/5/80", "1980-06-05"},     {"1993-6-5", "1993-06-05"},
        {"3/5/05", "2005-03-05"},
    };
    for (const auto& t : taken) {
        ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT", std::string("--date=") + t.date}).status, 0) << t.date;
        std::string listed = Kov({"list", "F.KOV", "--format=tsv"}).out;
        std::string last = listed.substr(listed.rfind('\n', listed.size() - 2) + 1);
        EXPECT_NE(last.find(std::string("\t") + t.stored + "\t"), std::string::npos)
            << t.date << ": " << last;
    }

    std::string before = ReadFile(Path("F.KOV"));
    const struct {
        const char* date;
        const char* message;
    } refused[] = {
        {"13/12/2024", "kov: --date 13/12/2024: there is no such date"},
        {"2/30/2024", "kov: --date 2/30/2024: there is no such date"},
        {"2/29/2023", "kov: --date 2/29/2023: there is no such date"},
        {"2024-02-30", "kov: --date 2024-02-30: there is no such date"},
        {"0/0/0", "kov: --date 0/0/0: there is no such date"},
        {"1/1/2156", "kov: --date 1/1/2156: the year must be 1900 to 2155"},
        {"1/1/124", "kov: --date 1/1/124: the year must be 1900 to 2155"},
        {"2024/12/13", "kov: --date 2024/12/13: there is no such date"},
        {"13.12.2024", "kov: --date takes M/D/Y or YYYY-MM-DD"},
        {"24-12-13", "kov: --date takes M/D/Y or YYYY-MM-DD"},
    };
    for (const auto& r : refused) {
        KovRun run = Kov({"add", "F.KOV", "A.TXT", std::string("--date=") + r.date});
        EXPECT_EQ(run.status, 2) << r.date;
        EXPECT_EQ(run.err.rfind(r.message, 0), 0u) << r.date << ": " << run.err;
        EXPECT_EQ(run.out, "") << r.date;
    }
    EXPECT_EQ(ReadFile(Path("F.KOV")), before) << "a refused date changes nothing";
}

// Stored names become host names written as UTF-8; a host name that is not
// UTF-8 is filed by its own bytes.
TEST_F(KovCommands, NamesThroughTheOneDecoding)
{
    WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=3\n");
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("caf\xe9.txt"), "one");
    WriteFile(Path("a\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c.txt"), "two");
    ASSERT_EQ(Kov({"add", "F.KOV", "caf\xe9.txt", "a\xc3\x9c\xc3\x9c\xc3\x9c\xc3\x9c.txt"}).status, 0);
    Expect({
        {{"list", "F.KOV", "--columns=id,name"},
         0,
         "      ID       Name  \n       1 caf\xc3\xa9    txt \n       2    a\xc3\x9c\xc3\x9c\xc3\x9c txt \n",
         ""},
        {{"list", "F.KOV", "--columns=id,name", "--raw"},
         0,
         "      ID       Name  \n       1 caf\xe9    txt \n       2    a\xc3\x9c\xc3\x9c\xc3\x9c txt \n",
         ""},
    });
    std::filesystem::create_directory(Path("out"));
    EXPECT_EQ(Kov({"extract", "F.KOV", "--all", "-d", "out"}).status, 0);
    EXPECT_EQ(ReadFile(Path("out/caf\xc3\xa9.txt")), "one");
    EXPECT_EQ(ReadFile(Path("out/a\xc3\x9c\xc3\x9c\xc3\x9c.txt")), "two");
    // Messages and the names kov prints are UTF-8 too.
    KovRun exists = Kov({"extract", "F.KOV", "1", "-o", "caf\xe9.txt"});
    EXPECT_EQ(exists.status, 1);
    EXPECT_EQ(exists.err, "kov: caf\xc3\xa9.txt: File exists\n");
    EXPECT_EQ(Kov({"add", "F.KOV", "caf\xe9.txt"}).out, "3\tcaf\xc3\xa9.txt\n");
}

TEST_F(KovCommands, Info)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("A.TXT"), "alpha");
    ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT", "A.TXT"}).status, 0);
    ASSERT_EQ(Kov({"delete", "F.KOV", "1"}).status, 0);
    // The creation date is today's; it is compared on its own.
    KovRun tsv = Kov({"info", "F.KOV", "--format=tsv"});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    time_t now = time(nullptr);
    char today[16];
    strftime(today, sizeof today, "%Y-%m-%d", localtime(&now));
    const std::string size = std::to_string(FOLDER_FRESH_SIZE + 2 * (5 + 1));
    EXPECT_EQ(tsv.out, "version\tcreated\tlast_id\tdocuments\tdeleted\tblocks\tsize\texternal\n1\t" +
                           std::string(today) + "\t2\t2\t1\t1\t" + size + "\t0\n");
    Expect({
        {{"info", "F.KOV"},
         0,
         "version    1\ncreated    " + std::string(today) +
             "\nlast_id    2\ndocuments  2\ndeleted    1\n"
             "blocks     1\nsize       " +
             size + "\nexternal   0\n",
         ""},
        {{"info", "F.KOV", "--format=json"},
         0,
         "{\"version\": 1, \"created\": \"" + std::string(today) +
             "\", \"last_id\": 2, \"documents\": 2, "
             "\"deleted\": 1, \"blocks\": 1, \"size\": " +
             size + ", \"external\": 0}\n",
         ""},
        {{"info", "NONE.KOV"}, 1, "", "kov: NONE.KOV: No such file or directory\n"},
        {{"info"}, 2, "", "kov: info takes one FOLDER\nTry 'kov info --help'.\n"},
    });
}

TEST_F(KovCommands, ExtractManyIntoADirectory)
{
    MakeFolder();
    WriteFile(Path("B.TXT"), "beta");
    ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT", "B.TXT", "--date=1/1/95"}).status, 0);
    std::filesystem::create_directory(Path("out"));
    WriteFile(Path("out/B.TXT"), "mine");
    // A.TXT twice in the folder, B.TXT already there: each gets its ID.
    Expect({
        {{"extract", "F.KOV", "--all", "-d", "out"},
         0,
         "out/A.TXT\nout/mail.txt\nout/A-4.TXT\nout/B-5.TXT\n",
         ""},
        {{"extract", "F.KOV", "--all", "--deleted", "--directory=out"},
         1,
         "out/A-1.TXT\nout/-dash.txt\nout/mail-3.txt\n",
         "kov: out/A-4.TXT: File exists\n"
         "kov: out/B-5.TXT: File exists\n"},
        {{"extract", "F.KOV", "2", "9", "-d", "out"},
         1,
         "",
         "?No document 9 in F.KOV\nDocument deleted, text not available\n"},
        {{"extract", "F.KOV", "1", "3"},
         2,
         "",
         "kov: more than one document goes into a directory: -d DIR\nTry 'kov extract --help'.\n"},
        {{"extract", "F.KOV", "--all", "-d", "none"}, 1, "", "kov: none: No such file or directory\n"},
        {{"extract", "F.KOV", "3", "-o", "-"}, 0, "To: Ann\r\nSubject: Budget\r\n\r\nbody", ""},
        {{"extract", "F.KOV", "2", "-o", "-"}, 1, "", "Document deleted, text not available\n"},
        {{"extract", "F.KOV", "2", "-o", "-", "--deleted"}, 0, "dash", ""},
    });
    EXPECT_EQ(ReadFile(Path("out/B.TXT")), "mine");
    EXPECT_EQ(ReadFile(Path("out/B-5.TXT")), "beta");
    EXPECT_EQ(ReadFile(Path("out/A-4.TXT")), "alpha");
    EXPECT_EQ(ReadFile(Path("out/-dash.txt")), "dash");
    EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

TEST_F(KovCommands, AddFromStandardInputDirectoriesAndKeepGoing)
{
    WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=3\n");
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    Io memo;
    memo.input = "To: Kim\r\n\r\nhi";
    KovRun piped = KovWith({"add", "F.KOV", "-", "--name=memo.txt", "--subject=Piped"}, "", memo);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "1\t-\n");
    Io raw;
    raw.input = "raw";
    KovRun unnamed = KovWith({"add", "F.KOV", "-"}, "", raw);
    EXPECT_EQ(unnamed.out, "2\t-\n");
    std::filesystem::create_directories(Path("tree/b/c"));
    WriteFile(Path("tree/b/c/z.txt"), "z");
    WriteFile(Path("tree/b/a.txt"), "a");
    WriteFile(Path("tree/B.TXT"), "B");
    // A FIFO is no document, and its open would wait for a writer.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    Expect({
        {{"add", "F.KOV", "tree"}, 1, "", "kov: tree: is a directory (-r files the files under it)\n"},
        {{"add", "F.KOV", "pipe"}, 1, "", "kov: pipe: Invalid argument\n"},
        {{"add", "F.KOV", "-r", "tree"}, 0, "3\ttree/B.TXT\n4\ttree/b/a.txt\n5\ttree/b/c/z.txt\n", ""},
        {{"add", "F.KOV", "--keep-going", "gone.txt", "tree/B.TXT", "tree", "tree/b/a.txt"},
         1,
         "6\ttree/B.TXT\n7\ttree/b/a.txt\n",
         "kov: gone.txt: No such file or directory\nkov: tree: is a directory (-r files the files under "
         "it)\nkov: tree/B.TXT: already filed as ID 3\nkov: tree/b/a.txt: already filed as ID 4\n"},
        {{"add", "F.KOV", "gone.txt", "tree/B.TXT"}, 1, "", "kov: gone.txt: No such file or directory\n"},
        {{"add", "F.KOV", "-", "-"},
         2,
         "",
         "kov: standard input (\"-\") can be added once\nTry 'kov add --help'.\n"},
        {{"add", "F.KOV", "-", "--name=a/b"},
         2,
         "",
         "kov: --name takes a file name without \"/\"\nTry 'kov add --help'.\n"},
        {{"add", "F.KOV", "F.KOV"}, 1, "", "kov: F.KOV: is the folder itself\n"},
    });
    KovRun listed = Kov({"list", "F.KOV", "--format=tsv", "--columns=id"});
    EXPECT_NE(listed.out.find("1\tmemo.txt\t13\t"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\tKim\t\tPiped\t0\t0\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("2\tSTDIN.\t3\t"), std::string::npos) << listed.out;
    ASSERT_EQ(Kov({"extract", "F.KOV", "1", "-o", "back"}).status, 0);
    EXPECT_EQ(ReadFile(Path("back")), "To: Kim\r\n\r\nhi");
    // A folder inside the directory filed is left out of it.
    std::filesystem::create_directory(Path("self"));
    ASSERT_EQ(Kov({"new", "self/G.KOV"}).status, 0);
    WriteFile(Path("self/x.txt"), "x");
    KovRun self = Kov({"add", "self/G.KOV", "-r", "self"});
    EXPECT_EQ(self.status, 0) << self.err;
    EXPECT_EQ(self.out, "1\tself/x.txt\n");
}

// A file whose bytes are filed already is told on standard error with the
// ID of the first such document, and filed anyway unless --skip-duplicates,
// which leaves it out and keeps the exit status; within one -r run the
// second of two equal files is a copy of the first. The same size with
// other bytes, or the bytes of a deleted document, is no copy.
TEST_F(KovCommands, AddTellsCopiesAndSkipsThemWhenAsked)
{
    WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=3\n");
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("bill.txt"), "Gas bill, March\n");
    WriteFile(Path("copy.txt"), "Gas bill, March\n");
    WriteFile(Path("near.txt"), "Gas bill, Merch\n");
    WriteFile(Path("old.txt"), "Water, February\n");
    std::filesystem::create_directories(Path("scans"));
    WriteFile(Path("scans/1.txt"), "Scanned letter\n");
    WriteFile(Path("scans/2.txt"), "Scanned letter\n");
    ASSERT_EQ(Kov({"add", "F.KOV", "bill.txt", "old.txt"}).status, 0);
    ASSERT_EQ(Kov({"delete", "F.KOV", "2"}).status, 0);
    Expect({
        {{"add", "F.KOV", "copy.txt"}, 0, "3\tcopy.txt\n", "kov: copy.txt: already filed as ID 1\n"},
        {{"add", "F.KOV", "--skip-duplicates", "copy.txt", "near.txt", "old.txt"},
         0,
         "4\tnear.txt\n5\told.txt\n",
         "kov: copy.txt: already filed as ID 1; skipped\n"},
        {{"add", "F.KOV", "-r", "scans"},
         0,
         "6\tscans/1.txt\n7\tscans/2.txt\n",
         "kov: scans/2.txt: already filed as ID 6\n"},
        {{"add", "F.KOV", "-r", "--skip-duplicates", "scans"},
         0,
         "",
         "kov: scans/1.txt: already filed as ID 6; skipped\nkov: scans/2.txt: already filed as ID 6; "
         "skipped\n"},
        // A skip is no failure: the file that fails still sets the status.
        {{"add", "F.KOV", "-k", "--skip-duplicates", "copy.txt", "gone.txt"},
         1,
         "",
         "kov: gone.txt: No such file or directory\nkov: copy.txt: already filed as ID 1; skipped\n"},
    });
    KovRun listed = Kov({"list", "F.KOV", "--format=tsv", "--columns=id"});
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 8) << listed.out;
}

// More files than one batch holds: each ID printed once, in order, each
// document with its own bytes, and the folder sound.
TEST_F(KovCommands, AddOfManyFilesFilesEachOnceInOrder)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    std::filesystem::create_directories(Path("many"));
    const int files = 1100;
    std::string expected;
    for (int k = 0; k < files; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "many/%04d.txt", k);
        WriteFile(Path(name), "letter " + std::to_string(k) + "\n");
        expected += std::to_string(k + 1) + "\t" + name + "\n";
    }
    KovRun added = Kov({"add", "F.KOV", "-r", "many", "--no-progress"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, expected);
    EXPECT_EQ(Kov({"check", "F.KOV"}).status, 0);
    for (int id : {1, 513, 1100}) {
        std::string out = "out" + std::to_string(id);
        ASSERT_EQ(Kov({"extract", "F.KOV", std::to_string(id), "-o", out}).status, 0) << id;
        EXPECT_EQ(ReadFile(Path(out)), "letter " + std::to_string(id - 1) + "\n") << id;
    }
}

TEST_F(KovCommands, FailedWritesToStandardOutput)
{
    MakeFolder();
    Io full;
    // Writing to this Linux device fails with "No space left on device". A short output may sit in
    // a buffer until the program ends, so the test also shows that the error of the last flush is
    // noticed.
    full.outputFile = "/dev/full";
    KovRun r = KovWith({"list", "F.KOV"}, "", full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kov: standard output: No space left on device\n");
    r = KovWith({"extract", "F.KOV", "1", "-o", "-"}, "", full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kov: standard output: No space left on device\n");
    Io closed;
    closed.closedPipe = true;
    r = KovWith({"list", "F.KOV", "--format=json"}, "", closed);
    // With the signal at its default kov is killed by its first write to the pipe. Once SIGPIPE is
    // ignored, the same write returns an error, which kov has to report with status 1.
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    closed.ignorePipeSignal = true;
    r = KovWith({"list", "F.KOV", "--format=json"}, "", closed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kov: standard output: Broken pipe\n");
}

TEST_F(KovCommands, ProgressOnlyWhenAsked)
{
    MakeFolder();
    std::filesystem::create_directory(Path("out"));
    KovRun quiet = Kov({"extract", "F.KOV", "--all", "-d", "out"});
    EXPECT_EQ(quiet.err, "");
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directory(Path("out"));
    KovRun shown = Kov({"extract", "F.KOV", "--all", "-d", "out", "--progress"});
    EXPECT_EQ(shown.status, 0);
    // Redrawn in place: carriage returns, no line break.
    EXPECT_NE(shown.err.find("\rextract: 0/2 files"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("\rextract: 2/2 files"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.find('\n'), std::string::npos);
    WriteFile(Path("B.TXT"), "beta");
    EXPECT_EQ(Kov({"add", "F.KOV", "B.TXT", "--progress", "--no-progress"}).err, "");
    // The check's line counts the folder file's bytes, redrawn in place too.
    KovRun checked = Kov({"check", "F.KOV", "--progress"});
    EXPECT_EQ(checked.status, 0);
    EXPECT_NE(checked.err.find("\rcheck: 0/1 files"), std::string::npos) << checked.err;
    EXPECT_NE(checked.err.find("\rcheck: 1/1 files"), std::string::npos) << checked.err;
    EXPECT_EQ(checked.err.find('\n'), std::string::npos);
    EXPECT_EQ(Kov({"check", "F.KOV"}).err, "") << "no line in a pipe";
    EXPECT_EQ(Kov({"check", "F.KOV", "--bogus"}).status, 2);
}

// Today's text files: each once as UTF-8 and once as Windows-1252, with LF,
// CR LF and CR line ends, fill the same fields, list, search, view and print
// as the same characters.
TEST_F(KovCommands, Utf8AndWindows1252FilesAlike)
{
    struct Encoding {
        const char* name;
        std::string u_umlaut, o_umlaut, e_acute, sharp_s;
    };
    // The same four letters, first as two bytes each in UTF-8 and then as one byte each in
    // Windows-1252.
    const Encoding encodings[] = {{"utf8", "\xc3\xbc", "\xc3\xb6", "\xc3\xa9", "\xc3\x9f"},
                                  {"ansi", "\xfc", "\xf6", "\xe9", "\xdf"}};
    const char* ends[] = {"\n", "\r\n", "\r"};
    WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=127\n");
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    int n = 0;
    for (const Encoding& e : encodings) {
        // The inner loop gives the IDs their meaning: 1 to 3 are UTF-8 and 4 to 6 Windows-1252,
        // each time with LF, CR LF and CR in this order. The checks further down rely on it.
        for (const char* end : ends) {
            std::string ue = e.u_umlaut, oe = e.o_umlaut;
            std::string text = "To: J" + ue + "rgen M" + ue + "ller" + end + "From: Caf" + e.e_acute + " K" +
                               oe + "ln" + end + "Subject: Gr" + ue + e.sharp_s + "e aus K" + oe + "ln" +
                               end + end + "Herr M" + ue + "ller schreibt aus K" + oe + "ln." + end +
                               "Zweite Zeile." + end;
            std::string name = std::string("T") + std::to_string(++n) + ".txt";
            WriteFile(Path(name), text);
            ASSERT_EQ(Kov({"add", "F.KOV", name, "--date=1/2/99"}).status, 0) << e.name;
        }
    }
    // The subject is written as two literals because a hex escape takes in all hex digits that
    // follow, and the "e" of "e aus" would be read as one.
    const std::string to = "J\xc3\xbcrgen M\xc3\xbcller", from = "Caf\xc3\xa9 K\xc3\xb6ln",
                      subject =
                          "Gr\xc3\xbc\xc3\x9f"
                          "e aus K\xc3\xb6ln";
    KovRun tsv = Kov({"list", "F.KOV", "--format=tsv"});
    std::string expected = "id\tname\tsize\tdate\tto\tfrom\tsubject\tdeleted\texternal\n";
    KovRun columns = Kov({"list", "F.KOV", "--columns=to,from"});
    // The fields are padded by characters and not by bytes: the recipient has 13 characters and
    // the sender 9, although both take more bytes in UTF-8.
    std::string line = " " + to + std::string(20 - 13, ' ') + " " + from + std::string(20 - 9, ' ');
    for (int id = 1; id <= 6; id++) {
        EXPECT_NE(tsv.out.find("\t" + to + "\t" + from + "\t" + subject + "\t0\t0\n"), std::string::npos);
        EXPECT_NE(columns.out.find(line + "\n"), std::string::npos);
    }
    // One heading and six records; a line end left inside a field would raise the count.
    EXPECT_EQ(std::count(tsv.out.begin(), tsv.out.end(), '\n'), 7);
    EXPECT_EQ(columns.out, "        To                    From        \n" + line + "\n" + line + "\n" + line +
                               "\n" + line + "\n" + line + "\n" + line + "\n");
    // The search finds every file in both encodings, folded or not, and the
    // index fields the same way.
    for (const std::vector<std::string>& search : {std::vector<std::string>{"--text", "HERR M\xc3\x9cLLER"},
                                                   {"--text", "--case", "Herr M\xc3\xbcller"},
                                                   {"--index", "k\xc3\xb6ln"},
                                                   {"--index", "--case", "Caf\xc3\xa9"},
                                                   {"--text", "K\xf6ln."}}) {
        std::vector<std::string> args = {"search", "F.KOV", "--format=tsv"};
        args.insert(args.end(), search.begin(), search.end());
        KovRun found = Kov(args);
        EXPECT_EQ(found.status, 0) << search.back();
        EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 7) << search.back();
    }
    // With --case the lower-case spelling occurs in none of the files, so the folding of the first
    // search is really switched off.
    EXPECT_EQ(Kov({"search", "F.KOV", "--text", "--case", "herr m\xc3\xbcller"}).status, 1);
    // The viewer's lines: the same characters, lines ending at LF and CR LF;
    // CR alone ends no viewer line, so such a text is one run cut by width.
    const std::string body = "Herr M\xc3\xbcller schreibt aus K\xc3\xb6ln.";
    for (int id = 1; id <= 6; id++) {
        KovRun view = Kov({"view", "F.KOV", std::to_string(id), "--width=40"});
        ASSERT_EQ(view.status, 0);
        // The first line is the document's index line and is dropped; the rest is its text. The
        // empty line between the header and the body does not appear among the viewer's lines.
        std::string lines = view.out.substr(view.out.find('\n') + 1);
        bool crOnly = id % 3 == 0;
        if (!crOnly) {
            EXPECT_EQ(lines, "To: " + to + "\nFrom: " + from + "\nSubject: " + subject + "\n" + body +
                                 "\nZweite Zeile.\n")
                << id;
        } else {
            // Nothing is lost but the blanks the lines were broken at.
            std::string joined = lines, whole = "To: " + to + "From: " + from + "Subject: " + subject + body +
                                                "Zweite Zeile.";
            // Blanks and line breaks are removed from both strings, since the places where the
            // viewer breaks the long run depend on the width. What remains must be equal,
            // character by character.
            for (std::string* t : {&joined, &whole})
                t->erase(std::remove_if(t->begin(), t->end(), [](char c) { return c == ' ' || c == '\n'; }),
                         t->end());
            EXPECT_EQ(joined, whole) << id;
        }
    }
    // --raw gives the stored bytes of the lines.
    KovRun raw = Kov({"view", "F.KOV", "4", "--width=40", "--raw"});
    EXPECT_NE(raw.out.find("\nHerr M\xfcller schreibt aus K\xf6ln.\n"), std::string::npos) << raw.out;
    EXPECT_EQ(Kov({"view", "F.KOV", "1", "--width=40", "--raw"}).out.substr(0, 10),
              Kov({"view", "F.KOV", "1", "--width=40"}).out.substr(0, 10));
    // The printed page, read back.
    ASSERT_EQ(Kov({"print", "F.KOV", "--pdf=index.pdf"}).status, 0);
    // pdftotext turns the page back into text, which shows that the letters are stored as
    // characters and not merely drawn. The recipient must then be found once for each of the six
    // documents.
    std::string command = "pdftotext '" + Path("index.pdf") + "' '" + Path("index.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string page = ReadFile(Path("index.txt"));
    size_t count = 0;
    for (size_t at = page.find(to); at != std::string::npos; at = page.find(to, at + 1)) count++;
    EXPECT_EQ(count, 6u) << page;
}

// A folder as the original wrote it, single-byte fields and CR LF text:
// where its text is ASCII, every line, hit and viewer line is as it always was;
// its other bytes show as their Windows-1252 characters.
TEST_F(KovCommands, AnOriginalFolderReadsAsBefore)
{
    WriteFile(Path("WIN.INI"), "[KOV]\nSETTINGS=127\n");
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    // The text is 64 bytes long, 16 + 22 + 2 + 24 with its CR LF pairs, which is the size expected
    // in the listing. It has no From line, so the sender comes from the option, with the umlaut as
    // the single byte FC.
    WriteFile(Path("MEMO.TXT"), "To: Jane Smith\r\nSubject: Budget 1994\r\n\r\nThe figures\tfor March.\r\n");
    ASSERT_EQ(Kov({"add", "F.KOV", "MEMO.TXT", "--date=3/5/94",
                   "--from=B\xfc"
                   "ro"})
                  .status,
              0);
    // "figuresfor" is found although a tab stands between the two words, so the search passes over
    // it, while the viewer keeps the tab in its line. The index search matches a capital Ü given
    // in UTF-8 with the stored byte FC. With --raw that byte also appears unchanged in the index
    // line above the text.
    Expect({
        {{"list", "F.KOV"},
         0,
         "      ID       Name       Size     Date          To                    From        "
         "                Subject                  \n"
         "       1 MEMO    TXT          64  3/ 5/94 Jane Smith           B\xc3\xbcro                 "
         "Budget 1994                             \n",
         ""},
        {{"search", "F.KOV", "--text", "figuresfor"},
         0,
         "       1 MEMO    TXT          64  3/ 5/94 Jane Smith           B\xc3\xbcro                 "
         "Budget 1994                             \n",
         ""},
        {{"search", "F.KOV", "--index", "b\xc3\x9cro"}, 0, "*       1 MEMO", ""},
        {{"view", "F.KOV", "1", "--width=60", "--raw"},
         0,
         "       1 MEMO    TXT          64  3/ 5/94 Jane Smith           B\xfcro                 "
         "Budget 1994                             \n"
         "To: Jane Smith\nSubject: Budget 1994\nThe figures\tfor March.\n",
         ""},
    });
}

}  // namespace

namespace {

// A stored name that begins with a drive letter names one file in the
// current directory (or -d DIR), never a file in that drive's root.
TEST_F(KovTest, AStoredNameOnADriveIsExtractedIntoTheCurrentDirectory)
{
    std::filesystem::create_directories(Path("drive"));
    std::filesystem::create_directories(Path("here"));
    // Both letters lead to the directory drive, so a name that was resolved as a drive path would
    // leave its file there. The last check therefore requires that directory to be empty.
    WriteFile(Path("WIN.INI"), "[Drives]\nA=" + Path("drive") + "\nC=" + Path("drive") + "\n");
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("A.TXT"), "a");
    ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT", "A.TXT"}).status, 0);
    Patch(Path("F.KOV"), 260 + 89, "A:x         ");
    // The second slot begins one INDEX_ENTRY_SIZE after the first. The colon and the backslash
    // each become "_", so "C:\x" turns into C__x, with the dot before an empty extension.
    Patch(Path("F.KOV"), 260 + INDEX_ENTRY_SIZE + 89, "C:\\x        ");
    EXPECT_EQ(Kov({"extract", "../F.KOV", "1"}, "here").status, 0);
    EXPECT_EQ(Kov({"extract", "../F.KOV", "2"}, "here").status, 0);
    EXPECT_EQ(ReadFile(Path("here/A_x.")), "a");
    EXPECT_EQ(ReadFile(Path("here/C__x.")), "a");
    EXPECT_TRUE(std::filesystem::is_empty(Path("drive")));
}

}  // namespace

namespace {

// True once some process waits for a lock (a "->" line of /proc/locks).
bool SomeoneWaitsForALock()
{
    // The list covers the whole system, so a wait in an unrelated process counts too. Such a hit
    // would only end the polling early.
    std::string locks = ReadFile("/proc/locks");
    return locks.find("->") != std::string::npos;
}

// A reader takes the shared lock: while a writer holds the exclusive one with
// a slot half written, kov check and kov list wait for it and then see the
// finished add, never the half-made one.
TEST_F(KovTest, ReadersWaitForAWriterAndNeverSeeItsAddHalfMade)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("A.TXT"), "0123456789");
    ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT"}).status, 0);
    const std::string whole = ReadFile(Path("F.KOV"));
    const std::string slot = whole.substr(260, INDEX_ENTRY_SIZE);
    for (const char* command : {"check", "list"}) {
        WriteFile(Path("F.KOV"), whole);
        // The sound folder is written back in each round, and its only slot is then cleared, as it
        // is before an add has entered its document.
        Patch(Path("F.KOV"), 260, std::string(INDEX_ENTRY_SIZE, '\0'));
        int fd = open(Path("F.KOV").c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        // The lock belongs to this open file description. Patch opens and closes the file on its
        // own, which neither gives up the lock nor is held back by it, since flock is advisory.
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        // The writer has the ID and the first bytes of the slot on disk.
        Patch(Path("F.KOV"), 260, slot.substr(0, 2) + std::string("\xff\xff\xff\x7f", 4));
        pid_t reader = fork();
        if (reader == 0) {
            KovRun r = Kov({command, "F.KOV"});
            // _exit passes the status on and ends the child there; otherwise it would go on
            // running the test and its TearDown, and would delete the directory under the parent.
            _exit(r.status);
        }
        // Waits until the reader is blocked, looking once a millisecond and at most 5000 times, so
        // that a kov that takes no lock cannot hang the test.
        for (int polls = 0; !SomeoneWaitsForALock() && polls < 5000; polls++) usleep(1000);
        Patch(Path("F.KOV"), 260, slot);
        // The slot is complete before the lock is given up. The explicit unlock is needed because
        // the reader inherited the descriptor, and closing this copy alone would leave the lock
        // held.
        flock(fd, LOCK_UN);
        close(fd);
        int status = -1;
        ASSERT_EQ(waitpid(reader, &status, 0), reader);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    }
}

}  // namespace

namespace {

TEST_F(KovTest, AWinIniThatIsNoRegularFileGivesTheDefaultsAndSaysWhy)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    mkfifo(Path("FIFO").c_str(), 0600);
    // Reading /dev/zero would not come to an end, and opening a FIFO without a writer would block.
    // That both runs return at all therefore shows that the kind of file is checked first.
    for (std::string ini : {std::string("/dev/zero"), Path("FIFO")}) {
        setenv("QUORVANE_WININI", ini.c_str(), 1);
        KovRun listed = Kov({"list", "F.KOV"});
        EXPECT_EQ(listed.status, 0) << ini;
        EXPECT_EQ(listed.err, "kov: " + ini + ": not a regular file; the defaults are used\n");
    }
    // The variable belongs to the whole test process, so it is set back to the test's own WIN.INI.
    setenv("QUORVANE_WININI", Path("WIN.INI").c_str(), 1);
}

}  // namespace

namespace {

// Escape bytes and line breaks stored in fields never reach the terminal raw:
// "?" in the columns of list and search, escaped in tsv.
TEST_F(KovTest, ControlCharactersInFieldsAreShownAsQuestionMarksOrEscaped)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("A.TXT"), "a");
    // The subject holds an escape sequence that would turn a terminal's text red, and the delete
    // character 7F at its end.
    ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT", "--subject=x\x1b[31mred\x7f"}).status, 0);
    // The name gets a line break as its second character, written straight into the slot. The
    // field keeps its twelve characters: eight for the name, three for the extension and a blank.
    Patch(Path("F.KOV"), 260 + 89, "A\nB     TXT ");
    KovRun listed = Kov({"list", "F.KOV", "--columns=name,subject"});
    ASSERT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);
    EXPECT_NE(listed.out.find("A?B     TXT"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("x?[31mred?"), std::string::npos) << listed.out;
    KovRun found = Kov({"search", "F.KOV", "--index", "red"});
    ASSERT_EQ(found.status, 0);
    EXPECT_EQ(found.out.find('\x1b'), std::string::npos);
    // The single hit must stay a single line, so the stored line break has not been passed on.
    EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'), 1);
    KovRun tsv = Kov({"list", "F.KOV", "--format=tsv"});
    ASSERT_EQ(tsv.status, 0);
    // tsv uses a short escape where there is one, \n for the line break, and \x with two digits
    // for the other control characters.
    EXPECT_NE(tsv.out.find("1\tA\\nB.TXT\t"), std::string::npos) << tsv.out;
    EXPECT_NE(tsv.out.find("\tx\\x1b[31mred\\x7f\t"), std::string::npos) << tsv.out;
}

}  // namespace

namespace {

// A search that could not read the whole folder says so after the hits it
// found and exits 1; a folder the loader calls damaged counts as not read
// whole, for --index too.
TEST_F(KovTest, ASearchOfADamagedFolderSaysSoAndFails)
{
    WriteFile(Path("EMPTY.KOV"), "");
    KovRun empty = Kov({"search", "EMPTY.KOV", "x"});
    // An empty file is no folder at all: it is not even opened.
    EXPECT_EQ(empty.status, 1);
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("A.TXT"), "alpha");
    WriteFile(Path("B.TXT"), std::string(5000, 'b'));
    ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT", "B.TXT"}).status, 0);
    // A.TXT lies at 16644 and fits. B.TXT begins at 16650 and needs 5000 bytes, but the file now
    // ends at 18644.
    std::filesystem::resize_file(Path("F.KOV"), FOLDER_FRESH_SIZE + 2000);
    // The hit lies in the sound part and is printed, but the status is 1 and not 0: a script must
    // not take the result of a partly read folder as complete.
    KovRun cut = Kov({"search", "F.KOV", "--index", "A"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.out.find("A       TXT"), std::string::npos) << cut.out;
    EXPECT_NE(cut.err.find("kov: F.KOV: the search could not read the whole folder"), std::string::npos)
        << cut.err;
    // Every other reader prints what it read, and fails too.
    KovRun extracted = Kov({"extract", "F.KOV", "1", "-o", "-"});
    EXPECT_EQ(extracted.status, 1);
    EXPECT_EQ(extracted.out, "alpha");
    KovRun viewed = Kov({"view", "F.KOV", "1"});
    EXPECT_EQ(viewed.status, 1);
    EXPECT_NE(viewed.out.find("\nalpha\n"), std::string::npos) << viewed.out;
}

}  // namespace

namespace {

// An External Volume document stored without an extension is found as the
// bare name, given the volume as a drive letter or as its directory alike.
TEST_F(KovTest, AnExternalDocumentWithoutAnExtensionComesFromADriveDirectory)
{
    std::filesystem::create_directories(Path("vol/LETTERS"));
    WriteFile(Path("vol/LETTERS/README"), "read me");
    WriteFile(Path("WIN.INI"), "[Drives]\nA=" + Path("vol") + "\n");
    ASSERT_NO_FATAL_FAILURE(FileExternalDocument("README"));
    for (const std::string& drive : {std::string("A"), Path("vol")}) {
        // The length of the drive argument makes the two target names differ, out-1 for the
        // letter, since the second extraction would fail on an existing file.
        std::string target = Path("out-" + std::to_string(drive.size()));
        KovRun r = Kov({"extract", "F.KOV", "1", "-o", target, "--drive", drive});
        EXPECT_EQ(r.status, 0) << drive << r.err;
        EXPECT_EQ(ReadFile(target), "read me") << drive;
    }
}

}  // namespace

namespace {

TEST_F(KovTest, RepairSavesWhatIsSoundAndCompactTakesBackOrphanedBytes)
{
    ASSERT_EQ(Kov({"new", "F.KOV"}).status, 0);
    WriteFile(Path("A.TXT"), "alpha");
    WriteFile(Path("B.TXT"), std::string(5000, 'b'));
    ASSERT_EQ(Kov({"add", "F.KOV", "A.TXT", "B.TXT"}).status, 0);
    const std::string sound = ReadFile(Path("F.KOV"));
    // The 9000 bytes at the end belong to no document, as an interrupted add could leave them.
    // Compacting has to restore the earlier file exactly, byte for byte.
    WriteFile(Path("F.KOV"), sound + std::string(9000, 'k'));
    KovRun compacted = Kov({"compact", "F.KOV"});
    EXPECT_EQ(compacted.status, 0) << compacted.err;
    EXPECT_EQ(ReadFile(Path("F.KOV")), sound);
    EXPECT_EQ(Kov({"delete", "F.KOV", "2"}).status, 0);
    EXPECT_EQ(Kov({"compact", "F.KOV", "--purge-deleted"}).status, 0);
    EXPECT_EQ(Kov({"check", "F.KOV"}).status, 0);
    // Purging takes away the bytes of the deleted document but keeps its slot: number 2 is still
    // listed by name, now with the size 0.
    EXPECT_EQ(
        Kov({"list", "F.KOV", "--format=tsv", "--deleted"}).out.find("2\tB.TXT\t0\t") != std::string::npos,
        true);

    // Cut inside the second document: repair saves the first, names the second.
    WriteFile(Path("F.KOV"), sound.substr(0, sound.size() - 100));
    KovRun refused = Kov({"compact", "F.KOV"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("a damaged folder is not compacted"), std::string::npos) << refused.err;
    WriteFile(Path("TAKEN.KOV"), "mine");
    // Repair does not write over an existing file, so the content of TAKEN.KOV must be the same
    // afterwards.
    EXPECT_EQ(Kov({"repair", "F.KOV", "-o", "TAKEN.KOV"}).status, 1);
    EXPECT_EQ(ReadFile(Path("TAKEN.KOV")), "mine");
    KovRun repaired = Kov({"repair", "F.KOV", "-o", "NEW.KOV"});
    // The status is 1 although a new folder was written, because one document could not be saved.
    // The position 16650 is the start of the data area, 16644, plus the five bytes of "alpha" and
    // its end byte.
    EXPECT_EQ(repaired.status, 1);
    EXPECT_EQ(repaired.out, "NEW.KOV: 1 documents saved, 1 could not be saved\n");
    EXPECT_EQ(repaired.err,
              "?Not saved from F.KOV: document 2: its 5000 bytes at 16650 run past the end of the file.\n");
    // The new folder must pass the check on its own, and the saved document keeps its ID and its
    // text.
    EXPECT_EQ(Kov({"check", "NEW.KOV"}).status, 0);
    EXPECT_EQ(Kov({"extract", "NEW.KOV", "1", "-o", "-"}).out, "alpha");
}

}  // namespace

// A document larger than the reads that find its fields is filed whole,
// byte for byte, whether those reads went through all of it (a text file
// searched for its header lines, bytes without any), stopped after its
// first bytes (a Word file) or went back to its start (a mail file), and the
// fields they found are its own.
TEST_F(KovTest, AFileReadForItsFieldsIsFiledWhole)
{
    std::string filler(700 * 1024 + 13, 0);
    for (size_t i = 0; i < filler.size(); i++) filler[i] = (char)("0123456789abcdef"[(i * 7919) % 16]);
    std::string noise(1300 * 1024 + 7, 0);
    unsigned state = 1;
    for (char& c : noise) c = (char)((state = state * 1103515245 + 12345) >> 16);
    struct Case {
        const char* name;
        std::string bytes;
        const char* field;  // a field the reader finds, "" for none
    } cases[] = {
        {"HEADERS.TXT", "To: Ann\r\nFrom: Bo\r\nSubject: Big one\r\n\r\n" + filler, "Big one"},
        {"NOISE.BIN", noise, ""},
        {"OLD.DOC", std::string("\x9B\xA5", 2) + filler, ""},
        {"MAIL.MSG", std::string("\x03\x0A", 2) + "To: Cy\r\nSubject: Mailed\r\n\r\n" + filler, "Mailed"},
    };
    ASSERT_EQ(Kov({"new", "BIG.KOV"}).status, 0);
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path(c.name), c.bytes);
        KovRun added = Kov({"add", "BIG.KOV", c.name});
        ASSERT_EQ(added.status, 0) << added.err;
        std::string doc = std::to_string(++id);
        EXPECT_EQ(added.out, doc + "\t" + c.name + "\n");
        ASSERT_EQ(Kov({"extract", "BIG.KOV", doc, "-o", std::string("out.") + doc}).status, 0);
        EXPECT_TRUE(ReadFile(Path("out." + doc)) == c.bytes);
        if (c.field[0]) {
            EXPECT_NE(Kov({"list", "BIG.KOV", "--columns", "subject"}).out.find(c.field), std::string::npos);
        }
    }
    KovRun checked = Kov({"check", "BIG.KOV"});
    EXPECT_EQ(checked.status, 0) << checked.err;
}
