// The profile over WIN.INI: where it lives, reading without regard to case,
// values cut to the room, numbers, line-by-line writes that keep everything
// else, refusals that leave the file alone, atomic replacement and the host's
// answers for the printer and for extensions.
#include <gtest/gtest.h>

#include <cstring>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "platform/kernel/hostdefaults.h"
#include "platform/kernel/kernel.h"
#include "tests/support/files.h"

namespace {

// Runs the profile calls against a WIN.INI of its own in a fresh temporary directory. SetUp points
// QUORVANE_WININI at a file that does not exist yet and narrows PATH to an empty bin, before any
// profile call is made. A test then writes the file or a host script, calls the profile functions,
// and compares both the answer and the bytes left on disk. Get checks the returned length along
// the way, and ExpectNoLeftovers follows writes to catch a stray temporary file. TearDown puts
// both variables back before the directory goes.
class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("platform");
        // A failure here leaves both pointers null. gtest skips the test body but still calls
        // TearDown, where deleting a null pointer does nothing.
        ASSERT_FALSE(dir.empty());
        ini = dir + "/WIN.INI";
        bin = dir + "/bin";
        mkdir(bin.c_str(), 0755);
        // ScopedEnv acts in its constructor and destructor, so it is made here, once the path is
        // known, and lives until TearDown deletes it.
        wininiEnv = new ScopedEnv("QUORVANE_WININI", ini.c_str());
        // Only the stand-in host programs a test puts into bin are found.
        pathEnv = new ScopedEnv("PATH", bin.c_str());
    }
    void TearDown() override
    {
        delete pathEnv;
        delete wininiEnv;
        RemoveTree(dir);
    }
    // Reads one value as a string, with room as the buffer size told to the call. It does not suit
    // the listing form with a null key: that answer has a NUL after each name, so strlen would
    // stop at the first one and disagree with the count.
    std::string Get(const char* section, const char* key, const char* def = "(default)", int room = 256)
    {
        // The filler is not zero, so the terminator that strlen finds has to come from the call
        // and not from cleared memory.
        std::vector<char> buffer((size_t)room + 1, '#');
        int n = GetProfileString(section, key, def, buffer.data(), room);
        EXPECT_EQ(n, (int)std::strlen(buffer.data()));
        return buffer.data();
    }
    // Nothing but WIN.INI itself (and bin) in its directory: no temporary file left.
    void ExpectNoLeftovers()
    {
        for (const std::string& name : DirEntries(dir))
            EXPECT_TRUE(name == "WIN.INI" || name == "bin") << "left behind: " << name;
    }
    std::string dir, ini, bin;
    ScopedEnv* wininiEnv = nullptr;
    ScopedEnv* pathEnv = nullptr;
};

TEST_F(Profile, PathFollowsTheEnvironment)
{
    // The three inputs are the values of the variables, with null for unset. The rows give the
    // order: QUORVANE_WININI is the whole path, then comes XDG_CONFIG_HOME, then .config below
    // HOME. A relative XDG_CONFIG_HOME is passed over, so relative/cfg ends in /home/me/.config.
    struct Case {
        const char* own;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/x/my.ini", "/cfg", "/home/me", "/x/my.ini"},
        {nullptr, "/cfg", "/home/me", "/cfg/quorvane/WIN.INI"},
        {"", "/cfg", "/home/me", "/cfg/quorvane/WIN.INI"},
        {nullptr, nullptr, "/home/me", "/home/me/.config/quorvane/WIN.INI"},
        {nullptr, "relative/cfg", "/home/me", "/home/me/.config/quorvane/WIN.INI"},
    };
    for (const Case& c : cases) {
        // Covers the fixture's setting for one round and puts it back at the end of the loop body,
        // so one row cannot influence the next.
        ScopedEnv own("QUORVANE_WININI", c.own);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_STREQ(ProfilePath(), c.expected);
    }
}

TEST_F(Profile, SectionsAndKeysMatchWithoutRegardToCase)
{
    // There are blanks around the first equals sign, one after the folder and two before Settings.
    // The expected values have none of them.
    WriteFile(ini,
              "; options\n[KOV]\nDefaultFolder = /home/me/LETTERS.KOV \n"
              "  Settings=511\n[Extensions]\ntxt=gedit ^.txt\n");
    // DefaultPath shares its first seven letters with a key that exists, so a lookup that compared
    // prefixes would fail that row. The options row shows that a comment line is not taken for a
    // key.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"KOV", "DefaultFolder", "/home/me/LETTERS.KOV"},
        {"kov", "DEFAULTFOLDER", "/home/me/LETTERS.KOV"},
        {"Kov", "settings", "511"},
        {"EXTENSIONS", "TXT", "gedit ^.txt"},
        {"KOV", "DefaultPath", "(default)"},
        {"Nowhere", "Settings", "(default)"},
        {"KOV", "options", "(default)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << " " << c.key;
    EXPECT_EQ(Get("KOV", "missing", nullptr), "");
    // The default of 7 would come back if the number lookup were strict about case.
    EXPECT_EQ(GetProfileInt("kov", "SETTINGS", 7), 511u);
}

TEST_F(Profile, AMissingWinIniGivesTheDefaults)
{
    EXPECT_EQ(Get("KOV", "DefaultFolder", "none"), "none");
    // The default is handed back as given, here at the largest number that
    // NumbersAreTheLeadingDigits gets out of a file.
    EXPECT_EQ(GetProfileInt("KOV", "SETTINGS", 65535), 65535u);
    EXPECT_FALSE(Exists(ini)) << "reading creates nothing";
}

TEST_F(Profile, ValuesAndDefaultsAreCutToTheRoomLessOne)
{
    WriteFile(ini, "[KOV]\nextexsion=.DOCUMENT\n");
    // Here value is expected for the key in the file and fallback for an absent key with a default
    // of 16 letters; both get the same cut. Room 5 leaves four characters and the NUL, so .DOC and
    // abcd. Room 10 is the exact fit for the nine characters of .DOCUMENT. With room 13 the value
    // is whole while the default is still cut, to twelve.
    struct Case {
        int room;
        const char* value;
        const char* fallback;
    } cases[] = {
        {1, "", ""},
        {2, ".", "a"},
        {5, ".DOC", "abcd"},
        {10, ".DOCUMENT", "abcdefghi"},
        {13, ".DOCUMENT", "abcdefghijkl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(Get("KOV", "extexsion", "x", c.room), c.value);
        EXPECT_EQ(Get("KOV", "absent", "abcdefghijklmnop", c.room), c.fallback);
    }
    char untouched = '#';
    // Called directly because Get would run strlen over a buffer in which no terminator was
    // stored.
    EXPECT_EQ(GetProfileString("KOV", "extexsion", "", &untouched, 0), 0);
    EXPECT_EQ(untouched, '#') << "no room, nothing written";
}

TEST_F(Profile, NumbersAreTheLeadingDigits)
{
    WriteFile(ini, "[KOV]\na=123\nb=  42abc\nc=abc\nd=\ne=-5\nf=65535\ng=65536\nh=7 8\n");
    // Blanks before the digits are skipped and reading stops at the first other character, so "
    // 42abc" gives 42 and "7 8" gives 7. A key that is present but has no leading digit gives 0,
    // and so does -5, since the minus is not a digit. The default of 99 is for the absent key. The
    // range ends at 65535: 65536 gives 0, as keeping the low 16 bits would.
    struct Case {
        const char* key;
        UINT expected;
    } cases[] = {
        {"a", 123}, {"b", 42}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 65535}, {"g", 0}, {"h", 7}, {"absent", 99},
    };
    for (const Case& c : cases) EXPECT_EQ(GetProfileInt("KOV", c.key, 99), c.expected) << c.key;
}

TEST_F(Profile, AWriteChangesOnlyItsOwnLine)
{
    // Both before and after are the entire file, so a change to any other byte fails the row. In
    // the first row the call says KOV and SETTINGS, yet the file keeps [kov], "Settings = " with
    // its blanks, and a last line without a line end. When a section is added, an unfinished last
    // line is first ended and a blank line put between.
    struct Case {
        const char* what;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"replace, keeping its spelling and spacing",
         "; my settings\n[kov]\nSettings = 5\n\n; printers\n[windows]\ndevice=PDF,PDF,out.pdf\n; the end",
         "KOV", "SETTINGS", "7",
         "; my settings\n[kov]\nSettings = 7\n\n; printers\n[windows]\ndevice=PDF,PDF,out.pdf\n; the end"},
        {"a new key goes after the section's last key",
         "[KOV]\nSETTINGS=5\n\n; before windows\n[windows]\nload=\n", "kov", "DefaultPath", "/home/me",
         "[KOV]\nSETTINGS=5\nDefaultPath=/home/me\n\n; before windows\n[windows]\nload=\n"},
        {"a new key in a section that has none", "[KOV]\n; nothing yet\n[windows]\n", "KOV", "SETTINGS", "1",
         "[KOV]\nSETTINGS=1\n; nothing yet\n[windows]\n"},
        {"a new section at the end", "[windows]\ndevice=a,b,c", "KOV", "SETTINGS", "1",
         "[windows]\ndevice=a,b,c\n\n[KOV]\nSETTINGS=1\n"},
        {"CRLF lines stay CRLF", "[KOV]\r\nSETTINGS=5\r\n[Other]\r\nx=1\r\n", "KOV", "DefaultFolder",
         "/a b/F.KOV", "[KOV]\r\nSETTINGS=5\r\nDefaultFolder=/a b/F.KOV\r\n[Other]\r\nx=1\r\n"},
        {"a key already there in other case is replaced, not added", "[KOV]\ndefaultfolder=/old\n", "KOV",
         "DefaultFolder", "/new", "[KOV]\ndefaultfolder=/new\n"},
        {"an empty value", "[KOV]\nDefaultPath=/old\n", "KOV", "DefaultPath", "", "[KOV]\nDefaultPath=\n"},
        {"an empty file", "", "KOV", "SETTINGS", "65535", "[KOV]\nSETTINGS=65535\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(ini, c.before);
        EXPECT_TRUE(WriteProfileString(c.section, c.key, c.value));
        EXPECT_EQ(ReadFile(ini), c.after);
        // The reader must find the line by the names given to the writer, even where the file
        // keeps another spelling, as with defaultfolder.
        EXPECT_EQ(Get(c.section, c.key), c.value);
        ExpectNoLeftovers();
    }
}

// Blanks at the ends of a value survive the round trip in double quotes,
// and the keys after it are not touched.
TEST_F(Profile, BlanksAtTheEndsOfAValueAreKeptInQuotes)
{
    // Here line is the stored form. Quotes are added when a value begins or ends with a blank or
    // tab, and also when it already has a quote at both ends: the reader strips one outer pair, so
    // without a second pair the value's own quotes would be lost. A quote in the middle needs
    // none. A lone quote character is stored bare, as one character is not a pair.
    const struct {
        const char* value;
        const char* line;
    } cases[] = {
        {"  lead.KOV", "DefaultFolder=\"  lead.KOV\""},
        {"trail.KOV  ", "DefaultFolder=\"trail.KOV  \""},
        {"\tboth ", "DefaultFolder=\"\tboth \""},
        {"\"quoted\"", "DefaultFolder=\"\"quoted\"\""},
        {"in\"side", "DefaultFolder=in\"side"},
        {"/plain path/F.KOV", "DefaultFolder=/plain path/F.KOV"},
        {"\"", "DefaultFolder=\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteFile(ini, "[KOV]\nDefaultFolder=old\nDefaultPath=/home/me\n");
        EXPECT_TRUE(WriteProfileString("KOV", "DefaultFolder", c.value));
        EXPECT_EQ(ReadFile(ini), std::string("[KOV]\n") + c.line + "\nDefaultPath=/home/me\n");
        EXPECT_EQ(Get("KOV", "DefaultFolder"), c.value);
        EXPECT_EQ(Get("KOV", "DefaultPath"), "/home/me");
    }
    // A value quoted by hand is read without its quotes.
    WriteFile(ini, "[KOV]\nDefaultPath = \" /with blank\"  \nSETTINGS=\"7\"\n");
    EXPECT_EQ(Get("KOV", "DefaultPath"), " /with blank");
    // Numbers are unquoted too. Otherwise the value would begin with a quote, which is not a
    // digit, and read as 0.
    EXPECT_EQ(GetProfileInt("KOV", "SETTINGS", 3), 7u);
}

TEST_F(Profile, AWriteCreatesWinIniAndItsDirectory)
{
    // Neither config nor quorvane exists in the fresh directory, so the write has to make two
    // levels before the file.
    std::string nested = dir + "/config/quorvane/WIN.INI";
    ScopedEnv env("QUORVANE_WININI", nested.c_str());
    EXPECT_TRUE(WriteProfileString("KOV", "DefaultPath", "/home/me/letters"));
    EXPECT_EQ(ReadFile(nested), "[KOV]\nDefaultPath=/home/me/letters\n");
}

TEST_F(Profile, LineBreaksAndMisleadingNamesAreRefused)
{
    const std::string before = "[KOV]\nSETTINGS=5\n";
    WriteFile(ini, before);
    // Written as they are, these would alter more than one entry or could not be read back. A line
    // break in any part starts a line of its own, which may be a header or another key. The name
    // a=b would read back as key a, [X] as a section header, and " ;comment" as a comment in spite
    // of its leading blank.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"KOV", "DefaultPath", "/x\n[Extensions]\ntxt=evil"},
        {"KOV", "DefaultPath", "/x\rSETTINGS=0"},
        {"KOV", "Default\nPath", "/x"},
        {"KO\nV", "DefaultPath", "/x"},
        {"KOV]\n[X", "a", "b"},
        {"KOV", "a=b", "c"},
        {"KOV", "[X]", "c"},
        {"KOV", " ;comment", "c"},
        {"KOV", "", "c"},
        {"", "a", "b"},
        {nullptr, "a", "b"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WriteProfileString(c.section, c.key, c.value))
            << (c.section ? c.section : "(null)") << " / " << c.key;
        // Compared inside the loop, so a refusal that had already touched the file is reported
        // with its own row.
        EXPECT_EQ(ReadFile(ini), before);
    }
    ExpectNoLeftovers();
    unlink(ini.c_str());
    EXPECT_FALSE(WriteProfileString("KOV", "DefaultPath", "/x\n"));
    EXPECT_FALSE(Exists(ini)) << "a refused write creates nothing";
}

TEST_F(Profile, AFailedWriteLeavesTheOldFileWhole)
{
    const std::string before = "[KOV]\nSETTINGS=5\n; keep me\n";
    WriteFile(ini, before);
    // The new text cannot be written out in full: a file size limit below its
    // length makes the write fail halfway.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal would kill the child. When it is ignored, writing past the limit
        // fails with an error, which the profile code has to turn into FALSE.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit in bytes. The old text has 27 bytes, and the new line adds 12 for
        // "DefaultPath=", 200 letters and a line end, 240 in all. The limit is set in the child,
        // so the test program itself can go on writing files of any length.
        rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child leaves through _exit, so it does not go on into TearDown and remove the
        // directory under the parent. Exit code 0 means that the write answered FALSE.
        _exit(WriteProfileString("KOV", "DefaultPath", std::string(200, 'p').c_str()) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status to compare, so this comes first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must answer FALSE";
    EXPECT_EQ(ReadFile(ini), before);
    ExpectNoLeftovers();
}

TEST_F(Profile, AWinIniThatCannotBeReadIsNotReplaced)
{
    // A directory where WIN.INI should be opens but cannot be read.
    mkdir(ini.c_str(), 0755);
    // A file inside shows afterwards that the directory was neither removed nor replaced.
    WriteFile(ini + "/inside", "x");
    EXPECT_FALSE(WriteProfileString("KOV", "SETTINGS", "1"));
    EXPECT_EQ(ReadFile(ini + "/inside"), "x");
    EXPECT_EQ(Get("KOV", "SETTINGS", "d"), "d");
}

TEST_F(Profile, AReadOnlyDirectoryRefusesTheWrite)
{
    const std::string before = "[KOV]\nSETTINGS=5\n";
    WriteFile(ini, before);
    // The file itself may be written by anyone and the directory alone refuses. Code that fell
    // back on overwriting the file in place would succeed, and the test would fail.
    chmod(ini.c_str(), 0666);
    chmod(dir.c_str(), 0555);
    // Permissions do not bind root: then the write is tried as nobody.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to do it. Exit code 2 tells a failed change of user from a write that went through,
        // which is 1.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        _exit(WriteProfileString("KOV", "SETTINGS", "6") ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Put back before the ASSERT below can leave the test, so that the clean-up finds a directory
    // it may delete from.
    chmod(dir.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must answer FALSE";
    EXPECT_EQ(ReadFile(ini), before);
    ExpectNoLeftovers();
}

TEST_F(Profile, AWriteKeepsTheFilesModeAndALinkStaysALink)
{
    // This name lies beside WIN.INI and would be reported by ExpectNoLeftovers, so that check is
    // not made here.
    std::string real = dir + "/real.ini";
    WriteFile(real, "[KOV]\nSETTINGS=5\n");
    // Differs from 0600 and 0644, the usual modes of a newly made file, so it shows that the mode
    // was carried over.
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink(real.c_str(), ini.c_str()), 0);
    EXPECT_TRUE(WriteProfileString("KOV", "SETTINGS", "6"));
    struct stat st;
    // lstat looks at the name itself. Had the new file been renamed onto WIN.INI, the link would
    // be gone and real.ini would still say 5.
    ASSERT_EQ(lstat(ini.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(real), "[KOV]\nSETTINGS=6\n");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Profile, EveryCallReadsTheFileAgain)
{
    WriteFile(ini, "[KOV]\nSETTINGS=5\n");
    EXPECT_EQ(GetProfileInt("KOV", "SETTINGS", 0), 5u);
    // Changed behind the profile's back. A kept copy would answer 5 here, and the write further
    // down would put the old 5 back into the file.
    WriteFile(ini, "[KOV]\nSETTINGS=9\n");
    EXPECT_EQ(GetProfileInt("KOV", "SETTINGS", 0), 9u);
    EXPECT_TRUE(WriteProfileString("KOV", "DefaultPath", "/p"));
    EXPECT_EQ(ReadFile(ini), "[KOV]\nSETTINGS=9\nDefaultPath=/p\n");
}

TEST_F(Profile, NullNamesListAndRemove)
{
    // The section occurs twice in different case, and A twice within the first of them, so listing
    // and removing have duplicates to deal with.
    WriteFile(ini, "[Drives]\nA=/media/a\nc=/home\n; x\nA=/dup\n[KOV]\nSETTINGS=1\n[drives]\nD=/d\n");
    char list[64];
    // A null key lists the section's keys. Both blocks are gathered and the second A is left out.
    // The count of 6 takes in the NUL after each name but not the one that closes the list, hence
    // n + 1 bytes in the comparison.
    int n = GetProfileString("DRIVES", nullptr, "", list, sizeof list);
    EXPECT_EQ(std::string(list, (size_t)n + 1), std::string("A\0c\0D\0", 7));
    EXPECT_EQ(list[n], '\0');
    // Room 5 less two closing NULs leaves 3: A, its NUL and c. A list that is cut counts neither
    // of the two.
    n = GetProfileString("Drives", nullptr, "", list, 5);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(list, 5), std::string("A\0c\0\0", 5)) << "cut short, still two NULs";
    // With both names null the sections are listed. Drives and drives count as one, in the
    // spelling met first: 7 bytes and 4 make 11.
    n = GetProfileString(nullptr, nullptr, "", list, sizeof list);
    EXPECT_EQ(std::string(list, (size_t)n), std::string("Drives\0KOV\0", 11));

    // A null value removes the key. Both A lines go while the comment between them stays.
    EXPECT_TRUE(WriteProfileString("drives", "a", nullptr));
    EXPECT_EQ(ReadFile(ini), "[Drives]\nc=/home\n; x\n[KOV]\nSETTINGS=1\n[drives]\nD=/d\n");
    // A null key removes the section: both blocks go, and with them the comment inside the first.
    EXPECT_TRUE(WriteProfileString("Drives", nullptr, nullptr));
    EXPECT_EQ(ReadFile(ini), "[KOV]\nSETTINGS=1\n");
}

TEST_F(Profile, TheHostsDefaultPrinterAnswersForAMissingDevice)
{
    const char* none = "(no printer)";
    EXPECT_EQ(Get("windows", "device", none), none) << "no lpstat on the PATH";

    // Answers when the first argument is -d and otherwise exits without output, so the test also
    // fixes how lpstat is called.
    WriteScript(bin + "/lpstat",
                "[ \"$1\" = -d ] || exit 2\necho \"system default destination: Office_Laser\"");
    // The name after the colon becomes the three parts of a device entry: queue, CUPS and the
    // queue again.
    EXPECT_EQ(Get("windows", "device", none), "Office_Laser,CUPS,Office_Laser");
    // The host's answer is cut like a stored value: room 10 leaves nine characters.
    EXPECT_EQ(Get("Windows", "DEVICE", none, 10), "Office_La");

    WriteFile(ini, "[windows]\ndevice=PDF,PDF,/tmp/out.pdf\n");
    EXPECT_EQ(Get("windows", "device", none), "PDF,PDF,/tmp/out.pdf") << "WIN.INI wins";
    WriteFile(ini, "[windows]\ndevice=\n");
    EXPECT_EQ(Get("windows", "device", none), "") << "an empty entry is the user's choice";

    unlink(ini.c_str());
    // Has the same words as the good answer but no colon and no name, so it must not be taken for
    // a printer.
    WriteScript(bin + "/lpstat", "echo \"no system default destination\"");
    EXPECT_EQ(Get("windows", "device", none), none);
}

// The desktop program asks its print support; lpstat is then not run at all,
// so a host without it still has its default printer.
TEST_F(Profile, APrintSupportsDefaultPrinterNeedsNoLpstat)
{
    std::string marker = dir + "/lpstat-ran";
    WriteScript(bin + "/lpstat", "touch '" + marker + "'\necho \"system default destination: Old\"");
    // The source fills in the bare queue name and says by its return value whether there is one.
    // The device entry is built from it afterwards.
    SetDefaultPrinterSource([](std::string* queue) {
        *queue = "Office_Laser";
        return true;
    });
    EXPECT_EQ(Get("windows", "device", "(none)"), "Office_Laser,CUPS,Office_Laser");
    // FALSE is a final answer. If lpstat were asked next, its script would make the result
    // Old,CUPS,Old.
    SetDefaultPrinterSource([](std::string*) { return false; });
    EXPECT_EQ(Get("windows", "device", "(none)"), "(none)") << "no default printer is no device";
    // Takes the source away again, so that lpstat answers from here on and later tests do not
    // inherit this source.
    SetDefaultPrinterSource(nullptr);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "lpstat was run";
    EXPECT_EQ(Get("windows", "device", "(none)"), "Old,CUPS,Old");
}

TEST_F(Profile, ALpstatThatHangsDoesNotHangTheProgram)
{
    // The path is absolute because PATH holds nothing but bin. With exec, sleep takes the place of
    // the shell, so there is a single process to wait for or stop.
    WriteScript(bin + "/lpstat", "exec /bin/sleep 30");
    EXPECT_EQ(Get("windows", "device", "(none)"), "(none)");
}

TEST_F(Profile, XdgOpenAnswersForAMissingExtension)
{
    WriteFile(ini, "[Extensions]\ndoc=editor.exe ^.doc\nnone=\n");
    EXPECT_EQ(Get("Extensions", "txt", ""), "") << "no xdg-open on the PATH";

    // The script prints nothing, so the answer below comes from its being on the PATH and not from
    // its output.
    WriteScript(bin + "/xdg-open", "exit 0");
    EXPECT_EQ(Get("Extensions", "txt", ""), "xdg-open ^.txt");
    EXPECT_EQ(Get("extensions", "PDF", ""), "xdg-open ^.PDF") << "the key as asked";
    EXPECT_EQ(Get("Extensions", "DOC", ""), "editor.exe ^.doc");
    EXPECT_EQ(Get("Extensions", "none", "d"), "");
    EXPECT_EQ(Get("KOV", "txt", "d"), "d") << "only [Extensions] falls back";
}

// Only a regular file of at most 1 MiB is read as WIN.INI: /dev/zero would
// be read without end, a FIFO would block forever. The defaults answer, the
// reason is told, and nothing is written over such a name.
TEST_F(Profile, OnlyARegularFileOfAtMostOneMebibyteIsRead)
{
    mkfifo((dir + "/FIFO").c_str(), 0600);
    mkdir((dir + "/DIR").c_str(), 0700);
    // A good setting followed by 2 MiB of comment. Code that read just the beginning would answer
    // 5 and not the default.
    WriteFile(dir + "/BIG.INI", "[KOV]\nSETTINGS=5\n" + std::string(2 << 20, ';'));
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {dir + "/FIFO", "not a regular file"},
        {dir + "/DIR", "not a regular file"},
        {dir + "/BIG.INI", "larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        ScopedEnv own("QUORVANE_WININI", c.path.c_str());
        EXPECT_EQ(GetProfileInt("KOV", "SETTINGS", 77), 77u) << c.path;
        ASSERT_NE(ProfileProblem(), nullptr) << c.path;
        EXPECT_STREQ(ProfileProblem(), c.why) << c.path;
        EXPECT_FALSE(WriteProfileString("KOV", "SETTINGS", "1")) << c.path;
    }
    // The 17 bytes are "[KOV]" and "SETTINGS=5" with their line ends, 6 and 11. The refused write
    // has not changed the length.
    EXPECT_EQ(FileSize(dir + "/BIG.INI"), (long)(2 << 20) + 17);
    WriteFile(ini, "[KOV]\nSETTINGS=5\n");
    EXPECT_EQ(GetProfileInt("KOV", "SETTINGS", 77), 5u);
    // The reason belongs to the latest read, so a good file clears it.
    EXPECT_EQ(ProfileProblem(), nullptr);
}

// A last line that ends in a lone carriage return has no line end of its
// own: a key inserted after it goes on a line of its own and reads back.
TEST_F(Profile, AKeyAfterALastLineEndingInALoneCarriageReturn)
{
    // The first line ends in CRLF and the last in a bare CR. If the new key were joined to that
    // last line, the number lookup would answer its default of 7.
    WriteFile(ini, "[KOV]\r\nOther=1\r");
    ASSERT_TRUE(WriteProfileString("KOV", "SETTINGS", "12345"));
    EXPECT_EQ(GetProfileInt("KOV", "SETTINGS", 7), 12345u);
    EXPECT_EQ(Get("KOV", "Other"), "1");
}

}  // namespace
