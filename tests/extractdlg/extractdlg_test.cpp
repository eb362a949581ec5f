// Extracting as a user does it: the Extract dialog over a folder made in the
// test, the target that exists, deleted documents, the proposed names, the
// Launch box and the launch, and the External Volume with its Mount Volume
// dialog.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "resources/KOV.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "tests/support/dialogfixture.h"

namespace {

// Runs document extraction end to end against a scratch folder and checks what the user would see
// and what lands on disk. A test fills the folder through AddDocument, sets the shared globals
// (selection, chosen directory, settings flags), queues dialog handlers with TestOnDialog and then
// calls ExtractDocument. Handlers must be queued before that call, because they run while it is
// still in progress. Afterwards the return value, the message box, dialog and launch logs and the
// files are compared. The fixture resets the globals so that one test's state does not steer the
// next.
class ExtractTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        RegisterExtractDialogs();
        indexView.selectedIndex = 0;
        programState.CurrentDocument = 0;
        // Clears the launch bit and leaves the other settings alone. The flags are global, so a
        // test that ticked the Launch box would otherwise make later extractions start a program.
        optionState.SettingsFlags &= (WORD)~SF_LAUNCH;
        std::filesystem::create_directory(Path("out"));
    }
    void TearDown() override
    {
        // The current document belongs to the folder of this test, so it is dropped before the
        // base class cleans up.
        programState.CurrentDocument = 0;
        DialogTest::TearDown();
    }
    // Files `name` from the scratch directory into the open folder.
    void File(const char* name, const std::string& contents, WORD flags = 0, int year = 93)
    {
        WriteFile(Path(name), contents);
        // AddDocument takes no arguments: it finds its source through the chosen directory and
        // current file name, and the index fields through pendingAdd. These globals must be set
        // before the call.
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
        std::memset(&pendingAdd, 0, sizeof pendingAdd);
        std::snprintf(pendingAdd.to, sizeof pendingAdd.to, "Bob");
        std::snprintf(pendingAdd.from, sizeof pendingAdd.from, "Alice");
        std::snprintf(pendingAdd.subject, sizeof pendingAdd.subject, "Budget for 1993");
        pendingAdd.month = 3;
        pendingAdd.day = 5;
        pendingAdd.year = static_cast<BYTE>(year);
        // The caller's flags apply to this one add. The previous settings are put back afterwards,
        // so filing a document does not change how it is extracted later.
        WORD settings = optionState.SettingsFlags;
        optionState.SettingsFlags = flags;
        ASSERT_EQ(AddDocument(), 0) << name;
        optionState.SettingsFlags = settings;
        // The same global also supplies the directory of the proposed target. Left set, the dialog
        // would propose a full path where tests expect a bare name such as "BUDGET.TXT".
        chooserState.chosenDirectory[0] = 0;
    }
    // Gives bare file names in whatever order the directory iterator yields them, so a caller
    // comparing several names would have to sort. The tests here ask just whether the list is
    // empty.
    std::vector<std::string> Entries(const std::string& sub) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Path(sub)))
            names.push_back(e.path().filename().string());
        return names;
    }
};

// The folder keeps years since 1900 in a byte; the dialog shows the year.
TEST_F(ExtractTest, TheDateShowsTheFullYear)
{
    // The shown year is 1900 plus the stored byte: 93 gives 1993, 126 gives 2026, and 255, the
    // largest a byte holds, gives 2155. The step from 99 to 100 would expose code that prints "19"
    // before two digits.
    struct Case {
        int stored;
        const char* shown;
    } cases[] = {{0, "3/5/1900"},   {93, "3/5/1993"},  {99, "3/5/1999"},
                 {100, "3/5/2000"}, {126, "3/5/2026"}, {255, "3/5/2155"}};
    MakeFolder("F.KOV", 0);
    for (const Case& c : cases) File(("Y" + std::to_string(c.stored) + ".TXT").c_str(), "text", 0, c.stored);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        // Documents were filed in the order of the table, so row i of the index is the document of
        // cases[i].
        indexView.selectedIndex = static_cast<int>(i);
        std::string shown;
        TestOnDialog("EXTRACT", [&](TestDialog& d) {
            shown = d.text(IDC_EX_DATE);
            d.click(IDC_CANCELBTN);
        });
        ExtractDocument(ExtractSelected);
        EXPECT_EQ(cases[i].shown, shown) << cases[i].stored;
    }
}

// A reader pads the fields it fills with blanks, and the folder keeps
// them so: the dialog shows the values without the padding, and a blank
// inside a value stays.
TEST_F(ExtractTest, TheFieldsShowTheirValuesWithoutTheirPadding)
{
    MakeFolder("F.KOV", 0);
    WriteFile(Path("MEMO.TXT"), "memo");
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "MEMO.TXT");
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    // The format pads "Zed" to 20 characters with blanks on the right, as a reader would leave it.
    // The fields are filled by hand here because File writes fixed, unpadded values.
    std::snprintf(pendingAdd.to, sizeof pendingAdd.to, "%-20s", "Zed");
    std::snprintf(pendingAdd.from, sizeof pendingAdd.from, "%-20s", "Ann  Lee");
    std::snprintf(pendingAdd.subject, sizeof pendingAdd.subject, "%-40s", "Budget");
    pendingAdd.month = 3;
    pendingAdd.day = 5;
    pendingAdd.year = 93;
    ASSERT_EQ(AddDocument(), 0);
    indexView.selectedIndex = 0;
    TestOnDialog("EXTRACT", [](TestDialog& d) {
        EXPECT_EQ("Zed", d.text(IDC_EX_TO));
        EXPECT_EQ("Ann  Lee", d.text(IDC_EX_FROM));
        EXPECT_EQ("Budget", d.text(IDC_EX_SUBJECT));
        d.click(IDC_CANCELBTN);
    });
    ExtractDocument(ExtractSelected);
    EXPECT_EQ(TestProblems(), std::vector<std::string>{});
}

TEST_F(ExtractTest, ANameThatExistsIsNamedAndTheDialogComesBack)
{
    MakeFolder("F.KOV", 0);
    File("D1.TXT", "first");
    File("BUDGET.TXT", "the budget");
    // Replaces the scratch copy after it was filed. The folder still holds "the budget", so the
    // two texts tell apart an overwritten file from an extracted one.
    WriteFile(Path("BUDGET.TXT"), "mine");
    indexView.selectedIndex = 1;
    // Two handlers are queued for one call. The first accepts the taken name, and the second meets
    // the dialog that comes back after the refusal, with the name still in the target box.
    TestOnDialog("EXTRACT", [](TestDialog& d) {
        SaveShot(d, "extract");
        EXPECT_EQ("Extract Document", d.caption());
        // The identifier counts from one while selectedIndex counts from zero, so index 1 shows as
        // "2". The size is that of the filed text: "the budget" has 10 characters.
        EXPECT_EQ("2", d.text(IDC_EX_ID));
        EXPECT_EQ("BUDGET.TXT", d.text(IDC_EX_NAME));
        EXPECT_EQ("10", d.text(IDC_EX_SIZE));
        EXPECT_EQ("3/5/1993", d.text(IDC_EX_DATE));
        EXPECT_EQ("Bob", d.text(IDC_EX_TO));
        EXPECT_EQ("Alice", d.text(IDC_EX_FROM));
        EXPECT_EQ("Budget for 1993", d.text(IDC_EX_SUBJECT));
        EXPECT_EQ("BUDGET.TXT", d.text(IDC_EX_TARGET));
        EXPECT_EQ(IDC_EX_TARGET, d.focus());
        EXPECT_EQ(0, d.checked(IDC_EX_LAUNCH));
        EXPECT_EQ(0, d.checked(IDC_EX_NOTMODIFIED));
        d.click(IDC_AFFIRM);
    });
    TestOnDialog("EXTRACT", [](TestDialog& d) {
        EXPECT_EQ("2", d.text(IDC_EX_ID));
        EXPECT_EQ("BUDGET.TXT", d.text(IDC_EX_TARGET));
        d.type(IDC_EX_TARGET, "out/BUDGET.TXT");
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(1, ExtractDocument(ExtractSelected));
    ASSERT_EQ(2u, TestMessageBoxLog().size());
    EXPECT_EQ("?Open Failed, File already exits - BUDGET.TXT\nFile exists", TestMessageBoxLog()[0].text);
    EXPECT_EQ(MB_ICONQUESTION, TestMessageBoxLog()[0].style);
    // The name typed was relative: the box says where it went in full.
    EXPECT_EQ("Document extracted to " + Path("out/BUDGET.TXT"), TestMessageBoxLog()[1].text);
    EXPECT_EQ("Extract Document", TestMessageBoxLog()[1].caption);
    EXPECT_EQ((UINT)MB_OK, TestMessageBoxLog()[1].style);
    // The existing file must survive the refused attempt, and the text must arrive under the
    // second name alone.
    EXPECT_EQ("mine", ReadFile(Path("BUDGET.TXT")));
    EXPECT_EQ("the budget", ReadFile(Path("out/BUDGET.TXT")));
    EXPECT_EQ(2u, TestDialogLog().size());
    EXPECT_TRUE(TestWinExecLog().empty());
}

TEST_F(ExtractTest, AtOnceCreatesTheProposedFileUnseenAndAsksOnlyWhenItExists)
{
    MakeFolder("F.KOV", 0);
    File("D1.TXT", "first");
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", Path("out").c_str());
    // No dialog handler is queued, since this mode should create the proposed file without asking
    // as long as the name is free.
    EXPECT_EQ(1, ExtractDocument(ExtractSelectedNow));
    EXPECT_EQ("first", ReadFile(Path("out/D1.TXT")));
    // Boxes gives an entry as text, caption and style joined by "|"; the 0 at the end is MB_OK.
    // The log grows over the whole test, so this first entry is expected again after the second
    // call.
    const std::string told = "Document extracted to " + Path("out/D1.TXT") + "|Extract Document|0";
    EXPECT_EQ(std::vector<std::string>{told}, Boxes());

    WriteFile(Path("out/D1.TXT"), "mine");
    const std::string proposed = Path("out/D1.TXT");
    // With the name now taken, the immediate mode reports the clash and falls back to the dialog,
    // which offers the same full path. Cancelling there returns 0 and leaves the existing file as
    // it was.
    TestOnDialog("EXTRACT", [proposed](TestDialog& d) {
        EXPECT_EQ(proposed, d.text(IDC_EX_TARGET));
        d.click(IDC_CANCELBTN);
    });
    EXPECT_EQ(0, ExtractDocument(ExtractSelectedNow));
    EXPECT_EQ((std::vector<std::string>{told, "?Open Failed, File already exits - " + proposed +
                                                      "\nFile exists|Error|32"}),
              Boxes());
    EXPECT_EQ("mine", ReadFile(Path("out/D1.TXT")));
}

TEST_F(ExtractTest, ADeletedDocumentIsRefusedAndNothingIsCreated)
{
    MakeFolder("F.KOV", 2);
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", Path("out").c_str());
    // MarkDocumentDeleted counts documents from one, whereas selectedIndex and DocAt count from
    // zero. The 2 here and the 1s below therefore mean the same document.
    ASSERT_EQ(1, MarkDocumentDeleted(2));
    indexView.selectedIndex = 1;
    for (int mode : {ExtractSelected, ExtractSelectedNow}) {
        EXPECT_EQ(0, ExtractDocument(mode)) << mode;
    }
    programState.CurrentDocument = DocAt(1);
    EXPECT_EQ(0, ExtractDocument(ExtractCurrent));
    // Three refusals, one for each mode, give three equal boxes; 48 is MB_ICONEXCLAMATION. No
    // dialog handler was queued, because the refusal comes before the Extract dialog.
    EXPECT_EQ(std::vector<std::string>(3, "Document deleted, text not available|Error|48"), Boxes());
    EXPECT_EQ(MB_ICONEXCLAMATION, TestMessageBoxLog()[0].style);
    EXPECT_TRUE(Entries("out").empty());
}

TEST_F(ExtractTest, TheProposedNameJoinsTheChosenDirectory)
{
    MakeFolder("F.KOV", 1);
    const std::string out = Path("out");
    // A slash is put between directory and name just when it is needed: "out" and "out/" give the
    // same target, the root does not become "//D1.TXT", and an empty directory leaves the bare
    // name instead of turning it into a path from the root.
    struct Case {
        std::string directory;
        std::string proposed;
    } cases[] = {
        {"", "D1.TXT"},
        {out, out + "/D1.TXT"},
        {out + "/", out + "/D1.TXT"},
        {"/", "/D1.TXT"},
    };
    for (const Case& c : cases) {
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", c.directory.c_str());
        std::string shown;
        TestOnDialog("EXTRACT", [&shown](TestDialog& d) {
            shown = d.text(IDC_EX_TARGET);
            d.click(IDC_CANCELBTN);
        });
        EXPECT_EQ(0, ExtractDocument(ExtractSelected));
        EXPECT_EQ(c.proposed, shown) << c.directory;
    }
    EXPECT_TRUE(Entries("out").empty());
}

// A launch that fails is told with its command and exit status, and then
// where the document went; the document stays extracted.
TEST_F(ExtractTest, AFailedLaunchIsToldAndTheFileStays)
{
    std::string opener = Path("no-method");
    // A real script that ends with status 3 stands in for the application, so the status in the
    // expected box comes from a process that ran. It needs the execute permission set below.
    WriteFile(opener, "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // In the command the caret stands for the target without its extension, so "^.TXT" becomes the
    // full path ending in "out/NOTES.TXT", as the expected failure text shows.
    TestUseWinIni(("[Extensions]\nTXT=" + opener + " ^.TXT\n").c_str());
    KernelSetExecLogging(false);  // the program runs for real
    MakeFolder("F.KOV", 0);
    File("NOTES.TXT", "notes");
    optionState.SettingsFlags |= SF_LAUNCH;
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", Path("out").c_str());
    // The result is 1 although the launch fails, because it reports the extraction and not the
    // launch.
    EXPECT_EQ(1, ExtractDocument(ExtractSelectedNow));
    EXPECT_EQ("notes", ReadFile(Path("out/NOTES.TXT")));
    EXPECT_EQ((std::vector<std::string>{
                  "?Launch Failed - " + opener + " " + Path("out/NOTES.TXT") + ": exit status 3|Error|32",
                  "Document extracted to " + Path("out/NOTES.TXT") + "|Extract Document|0"}),
              Boxes());
}

TEST_F(ExtractTest, TheExtensionOfTheTargetPicksTheApplication)
{
    TestUseWinIni("[Extensions]\nTXT=notepad.exe ^.TXT\n");
    MakeFolder("F.KOV", 0);
    File("README", "read me");
    File("NOTES.TXT", "notes");
    optionState.SettingsFlags |= SF_LAUNCH;
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", Path("out").c_str());
    EXPECT_EQ(1, ExtractDocument(ExtractSelectedNow));
    // A name without an extension is proposed with a bare dot at its end, so the file on disk is
    // "README.". It matches no entry in [Extensions], hence the empty launch log.
    EXPECT_EQ("read me", ReadFile(Path("out/README.")));
    EXPECT_TRUE(TestWinExecLog().empty());
    indexView.selectedIndex = 1;
    EXPECT_EQ(1, ExtractDocument(ExtractSelectedNow));
    EXPECT_EQ(std::vector<std::string>{"notepad.exe " + Path("out/NOTES.TXT")}, TestWinExecLog());

    // The dot in the directory name is there to mislead a search for the last dot in the whole
    // path: in "OUT.V2/NOTES" the extension must be looked for after the slash.
    std::filesystem::create_directory(Path("OUT.V2"));
    // The launch log is cumulative and already holds one entry from the extraction above.
    // "OUT.V2/NOTES" must leave it at 1, although the document itself is named NOTES.TXT, and
    // "OUT.V2/NOTES.TXT" raises it to 2.
    struct Case {
        const char* typed;
        size_t launches;
    } cases[] = {{"OUT.V2/NOTES", 1}, {"OUT.V2/NOTES.TXT", 2}};
    for (const Case& c : cases) {
        TestOnDialog("EXTRACT", [&c](TestDialog& d) {
            d.type(IDC_EX_TARGET, c.typed);
            d.click(IDC_AFFIRM);
        });
        EXPECT_EQ(1, ExtractDocument(ExtractSelected)) << c.typed;
        EXPECT_EQ("notes", ReadFile(Path(c.typed)));
        EXPECT_EQ(c.launches, TestWinExecLog().size()) << c.typed;
    }
    // The command carries the target as it was typed, still relative, unlike the full path that
    // came from the chosen directory.
    EXPECT_EQ("notepad.exe OUT.V2/NOTES.TXT", TestWinExecLog().back());
}

TEST_F(ExtractTest, TheLaunchBoxIsKeptEvenWhenTheDialogIsCancelled)
{
    // 4096 is 0x1000, a setting other than the launch bit. It is there to show that saving the
    // Launch box keeps the neighbouring bits.
    TestUseWinIni("[KOV]\nSETTINGS=4096\n");
    ReadProfile();
    MakeFolder("F.KOV", 1);
    TestOnDialog("EXTRACT", [](TestDialog& d) {
        EXPECT_EQ(0, d.checked(IDC_EX_LAUNCH));
        EXPECT_EQ(IDC_EX_TARGET, d.focus());
        d.click(IDC_EX_LAUNCH);
        EXPECT_EQ(1, d.checked(IDC_EX_LAUNCH));
        // A box ticked keeps the focus, for the keyboard to go on from it.
        EXPECT_EQ(IDC_EX_LAUNCH, d.focus());
        // Clicking this box moves the focus to it but does not tick it.
        d.click(IDC_EX_NOTMODIFIED);
        EXPECT_EQ(0, d.checked(IDC_EX_NOTMODIFIED));
        EXPECT_EQ(IDC_EX_NOTMODIFIED, d.focus());
        d.click(IDC_CANCELBTN);
    });
    EXPECT_EQ(0, ExtractDocument(ExtractSelected));
    EXPECT_EQ(SF_LAUNCH | 0x1000, optionState.SettingsFlags);
    // 4352 is 4096 plus 256, the value of SF_LAUNCH. The profile is written although the dialog
    // was cancelled.
    EXPECT_EQ("4352", Profile("SETTINGS"));

    // Escape cancels too, and commits the same way.
    TestOnDialog("EXTRACT", [](TestDialog& d) {
        EXPECT_EQ(1, d.checked(IDC_EX_LAUNCH));
        d.click(IDC_EX_LAUNCH);
        d.key(VK_ESCAPE);
    });
    EXPECT_EQ(0, ExtractDocument(ExtractSelected));
    EXPECT_EQ("4096", Profile("SETTINGS"));
    EXPECT_TRUE(Entries("out").empty());
}

TEST_F(ExtractTest, NothingHappensWithNoDocumentToActOn)
{
    // CurrentDocument is 0 from SetUp, which means there is no current document. That makes
    // ExtractCurrent a silent no-op here, as the other two modes are without a folder.
    for (int mode : {ExtractSelected, ExtractSelectedNow, ExtractCurrent})
        EXPECT_EQ(0, ExtractDocument(mode)) << "no folder, mode " << mode;
    MakeFolder("F.KOV", 0);
    for (int mode : {ExtractSelected, ExtractSelectedNow, ExtractCurrent})
        EXPECT_EQ(0, ExtractDocument(mode)) << "empty folder, mode " << mode;
    CloseFolder();
    MakeFolder("G.KOV", 2);
    // With two documents the valid rows are 0 and 1, so 2 is just past the end. It must be turned
    // down without a dialog or a message box, as the empty logs below confirm.
    indexView.selectedIndex = 2;
    EXPECT_EQ(0, ExtractDocument(ExtractSelected));
    EXPECT_EQ(0, ExtractDocument(ExtractSelectedNow));
    EXPECT_TRUE(TestDialogLog().empty());
    EXPECT_TRUE(Boxes().empty());

    // No selection gives the first document; Search hands its own.
    indexView.selectedIndex = -1;
    std::vector<std::string> shown;
    auto cancel = [&shown](TestDialog& d) {
        shown.push_back(d.text(IDC_EX_ID));
        d.click(IDC_CANCELBTN);
    };
    TestOnDialog("EXTRACT", cancel);
    EXPECT_EQ(0, ExtractDocument(ExtractSelected));
    programState.CurrentDocument = DocAt(1);
    TestOnDialog("EXTRACT", cancel);
    EXPECT_EQ(0, ExtractDocument(ExtractCurrent));
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), shown);
}

TEST_F(ExtractTest, ADocumentThatCannotBeReachedLeavesNoFile)
{
    MakeFolder("F.KOV", 2);
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", Path("out").c_str());
    indexView.selectedIndex = 1;
    // The fault is armed after the folder has been built, so that it strikes the extraction and
    // not the preparation.
    KernelFailLockAt(1);
    TestOnDialog("EXTRACT", [](TestDialog& d) {
        // The document cannot be read to propose a name, so the target comes up empty. Typing one
        // and accepting still leads to -1, which sets a failure apart from the 0 of a cancel, and
        // no ANY.TXT is left behind.
        EXPECT_EQ("", d.text(IDC_EX_TARGET));
        d.type(IDC_EX_TARGET, "ANY.TXT");
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(-1, ExtractDocument(ExtractSelected));
    EXPECT_EQ((std::vector<std::string>{"Crash Extract -  1.|Error|32", "Crash Extract -  3.|Error|32"}),
              Boxes());
    EXPECT_FALSE(std::filesystem::exists(Path("ANY.TXT")));
}

// Adds a document that stays on a labelled volume, with the folder keeping a reference to it.
// Extracting it therefore needs the Mount Volume dialog to learn which drive holds the volume now.
class ExternalTest : public ExtractTest {
protected:
    void SetUp() override
    {
        ExtractTest::SetUp();
        std::filesystem::create_directories(Path("vol/LETTERS"));
        WriteFile(Path("vol/LETTERS/R.TXT"), "on the volume");
        // An empty mount list keeps the real mounts of the machine out of the test. Drive B is
        // known solely through the [Drives] entry below, and drive A not at all.
        WriteFile(Path("mounts"), "");
        DosSetTestMounts(Path("mounts").c_str());
        TestUseWinIni(("[Drives]\nB=" + Path("vol") + "\n").c_str());
        TestSetVolumeLabel("ARCHIVE1");
        MakeFolder("F.KOV", 0);
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "B:\\LETTERS");
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "R.TXT");
        std::memset(&pendingAdd, 0, sizeof pendingAdd);
        // This flag makes AddDocument file the document as external. It is cleared after the add,
        // and the chosen directory moves from the volume to "out", so that extraction proposes a
        // target there.
        optionState.SettingsFlags = SF_EXTERNAL_VOLUME;
        ASSERT_EQ(AddDocument(), 0);
        optionState.SettingsFlags = 0;
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", Path("out").c_str());
    }
    void TearDown() override
    {
        DosSetTestMounts(nullptr);
        ExtractTest::TearDown();
    }
    // Compares the position of the open folder stream with the file's size on disk. Extraction
    // shares this stream, and the tests expect it back at the end after success and failure alike.
    bool FolderAtItsEnd()
    {
        return DosTell(folderState.folderStream) == (int64_t)std::filesystem::file_size(Path("F.KOV"));
    }
};

TEST_F(ExternalTest, TheDocumentIsFetchedThroughTheDriveLetterTyped)
{
    TestOnDialog("EXTRACT", [](TestDialog& d) { d.click(IDC_AFFIRM); });
    TestOnDialog("MV", [](TestDialog& d) {
        SaveShot(d, "mv");
        EXPECT_EQ("Mount Volume", d.caption());
        EXPECT_EQ("ARCHIVE1:\\LETTERS\\", d.text(IDC_MV_VOLUME));
        EXPECT_EQ("A", d.text(IDC_MV_DRIVE));
        EXPECT_EQ(IDC_MV_DRIVE, d.focus());
        // A digit is refused with a box, and the dialog stays open with the focus back on the
        // drive field. The same handler can then type "b:", which shows that lower case and a
        // colon are accepted.
        d.type(IDC_MV_DRIVE, "1");
        d.click(IDC_AFFIRM);
        EXPECT_EQ(IDC_MV_DRIVE, d.focus());
        d.type(IDC_MV_DRIVE, "b:");
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(1, ExtractDocument(ExtractSelected));
    EXPECT_EQ("on the volume", ReadFile(Path("out/R.TXT")));
    ASSERT_EQ((std::vector<std::string>{"Drive letters must be A - Z|Error|48",
                                         "Document extracted to " + Path("out/R.TXT") + "|Extract Document|0"}),
              Boxes());
    EXPECT_EQ(MB_ICONEXCLAMATION, TestMessageBoxLog()[0].style);
    EXPECT_TRUE(FolderAtItsEnd());
}

TEST_F(ExternalTest, ACancelledOrEmptyDriveLeavesNoTarget)
{
    TestOnDialog("EXTRACT", [](TestDialog& d) { d.click(IDC_AFFIRM); });
    TestOnDialog("MV", [](TestDialog& d) { d.click(IDC_CANCELBTN); });
    // Cancelling at the mount step gives 0 and no message, while a drive that cannot be opened
    // gives -1 and a stop box. In both cases "out" must stay empty.
    EXPECT_EQ(0, ExtractDocument(ExtractSelected));
    EXPECT_TRUE(Boxes().empty());

    // Drive A is neither listed nor a mounted removable volume.
    TestOnDialog("EXTRACT", [](TestDialog& d) { d.click(IDC_AFFIRM); });
    TestOnDialog("MV", [](TestDialog& d) {
        d.type(IDC_MV_DRIVE, "a");
        d.click(IDC_AFFIRM);
    });
    EXPECT_EQ(-1, ExtractDocument(ExtractSelected));
    EXPECT_EQ(std::vector<std::string>{"Failed to open EXTERNAL file - a:\\LETTERS\\R.TXT|Error|16"},
              Boxes());
    EXPECT_EQ(MB_ICONSTOP, TestMessageBoxLog()[0].style);
    EXPECT_TRUE(Entries("out").empty());
    EXPECT_TRUE(FolderAtItsEnd());
}

}  // namespace
