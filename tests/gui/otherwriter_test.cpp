// Another writer beside the program: kov files into and marks documents of
// the folder the program has open. The program reads the folder afresh
// before a command that uses it, when its window comes to the front and,
// on its own, a moment after the folder changed, so the Add dialog shows the
// ID the add gives, Delete marks the ID typed and the window shows what kov
// filed.
#include "resources/KOV.h"
#include "tests/support/programfixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/kernel/kernel.h"
#include "shell/shell.h"
#include "store/store.h"
#include "tests/support/files.h"
#include "tests/support/kovrun.h"

namespace {

const char* const mail = "\x03\nTo: Ann\r\nFrom: Bob\r\nSubject: Budget\r\n\r\nThe figures.\r\n";

struct Listed {
    int id;
    WORD flags;
};

std::vector<Listed> ListedDocuments()
{
    std::vector<Listed> listed;
    for (int i = 0; HGLOBAL handle = DocAt(i); i++) {
        const DocNode* node = (const DocNode*)GlobalLock(handle);
        listed.push_back({node->docId, node->flags});
        GlobalUnlock(handle);
    }
    return listed;
}

std::vector<int> ListedIds()
{
    std::vector<int> ids;
    for (const Listed& l : ListedDocuments()) ids.push_back(l.id);
    return ids;
}

void ExpectKov(const std::string& dir, const std::vector<std::string>& args)
{
    KovResult r = RunKov(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
}

TEST_F(ProgramTest, AnotherWritersDocumentsAreSeenBeforeAddAndDelete)
{
    WriteWinIni(SF_FIRST_START);
    WriteFile("mail.msg", mail);
    WriteFile("b.txt", "To: B\r\n\r\nbee\r\n");
    WriteFile("c.txt", "To: C\r\n\r\nsea\r\n");
    ExpectKov(dir, {"new", "ONE"});
    ExpectKov(dir, {"add", "ONE.KOV", "mail.msg"});
    Start("ONE.KOV");
    ASSERT_EQ(ListedIds(), std::vector<int>{1});

    // kov files ID 2 while the folder is open; the Add command sees it first.
    ExpectKov(dir, {"add", "ONE.KOV", "b.txt"});
    TestOnDialog("OpenBox", [](TestDialog& d) {
        d.type(IDC_OPEN_NAME, "c.txt");
        d.click(IDC_AFFIRM);
    });
    std::string shownId;
    TestOnDialog("ADD", [&](TestDialog& d) {
        shownId = d.text(IDC_ADD_ID);
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_EQ(shownId, "3");
    EXPECT_EQ(ListedIds(), (std::vector<int>{1, 2, 3}));

    // Delete 2 marks ID 2, in the list and in the file.
    TestOnDialog("DELBOX", [](TestDialog& d) {
        d.type(IDC_DEL_NUMBER, "2");
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_DELETE));
    std::vector<Listed> listed = ListedDocuments();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].flags & FLAG_DELETED, FLAG_DELETED);
    EXPECT_EQ(listed[2].flags & FLAG_DELETED, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});

    // A mark and an add by kov show when the window comes to the front.
    ExpectKov(dir, {"delete", "ONE.KOV", "1"});
    ExpectKov(dir, {"add", "ONE.KOV", "b.txt"});
    TestActivate(programState.mainWindow);
    listed = ListedDocuments();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].flags & FLAG_DELETED, FLAG_DELETED);
    EXPECT_EQ(listed[3].id, 4);
    // Nothing changed since: coming to the front again reads nothing.
    HGLOBAL first = DocAt(0);
    TestActivate(programState.mainWindow);
    EXPECT_EQ(DocAt(0), first);
}

// Delete takes the number as an ID: in a folder whose IDs have a gap (an
// add that failed between its ID and its slot) the ID typed is marked, not
// the document at that place in the list.
TEST_F(ProgramTest, DeleteMarksTheIdTypedEvenAfterAGap)
{
    std::string bytes = FolderFileBytes(NumberedDocuments(3));
    // IDs 1, 5, 6 in the three slots (pos 260 + 128 k), lastDocId 6.
    bytes[260 + 128] = 5;
    bytes[260 + 256] = 6;
    bytes[13] = 6;
    WriteFile("GAP.KOV", bytes);
    Start("GAP.KOV");
    for (const char* typed : {"5", "2"}) {
        TestOnDialog("DELBOX", [typed](TestDialog& d) {
            d.type(IDC_DEL_NUMBER, typed);
            d.click(IDC_AFFIRM);
        });
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_DELETE));
    }
    std::vector<Listed> listed = ListedDocuments();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].flags & FLAG_DELETED, 0);
    EXPECT_EQ(listed[1].flags & FLAG_DELETED, FLAG_DELETED);
    EXPECT_EQ(listed[2].flags & FLAG_DELETED, 0);
    // No document 2: as Cancel.
    EXPECT_EQ(programState.dialogResult, IDC_CANCELBTN);
}

// The selection and the first row stay on their documents, wherever the
// folder read afresh holds them: here a folder written anew in place
// without its first document.
TEST_F(ProgramTest, TheSelectionStaysOnItsDocumentWhenTheFolderIsReadAfresh)
{
    WriteFolder("MANY.KOV", NumberedDocuments(60));
    Start("MANY.KOV");
    ASSERT_TRUE(TestScroll(programState.mainWindow, SB_VERT, SB_LINEDOWN));
    ASSERT_TRUE(TestScroll(programState.mainWindow, SB_VERT, SB_LINEDOWN));
    ClickRow(5);
    ASSERT_EQ(indexView.topIndex, 2);
    ASSERT_EQ(indexView.selectedIndex, 5);
    std::string bytes = FolderFileBytes(NumberedDocuments(59));
    for (int slot = 0; slot < 59; slot++) bytes[260 + 128 * slot] = (char)(slot + 2);
    bytes[13] = 60;
    WriteFile("MANY.KOV", bytes);
    TestActivate(programState.mainWindow);
    ASSERT_EQ(folderState.docCount, 59);
    EXPECT_EQ(indexView.topIndex, 1);
    EXPECT_EQ(indexView.selectedIndex, 4);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// The window follows the folder on its own: what kov files or marks while
// the folder is open shows without a key, a click or a command.
TEST_F(ProgramTest, TheWindowFollowsAnotherWriterWithoutAKey)
{
    WriteFile("mail.msg", mail);
    ExpectKov(dir, {"new", "ONE"});
    ExpectKov(dir, {"add", "ONE.KOV", "mail.msg"});
    Start("ONE.KOV");
    ASSERT_EQ(ListedIds(), std::vector<int>{1});
    // The window has come to the front before kov files.
    TestProcessEvents();

    ExpectKov(dir, {"add", "ONE.KOV", "mail.msg"});
    EXPECT_TRUE(TestWaitFor([] { return ListedIds() == std::vector<int>{1, 2}; }));
    ExpectKov(dir, {"delete", "ONE.KOV", "1"});
    EXPECT_TRUE(TestWaitFor([] { return (ListedDocuments()[0].flags & FLAG_DELETED) != 0; }));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// While a dialog of the program is up the list stays as it is (the dialog
// may hold documents of it); once the dialog closes the change is read at
// once, without waiting for another notice.
TEST_F(ProgramTest, AChangeMadeWhileADialogIsUpIsReadWhenItCloses)
{
    WriteFile("mail.msg", mail);
    ExpectKov(dir, {"new", "ONE"});
    ExpectKov(dir, {"add", "ONE.KOV", "mail.msg"});
    Start("ONE.KOV");
    bool readDuringDialog = true;
    TestOnDialog("AboutBox", [&](TestDialog& d) {
        ExpectKov(dir, {"add", "ONE.KOV", "mail.msg"});
        // Well past the moment the window would have read it.
        readDuringDialog = TestWaitFor([] { return ListedIds().size() > 1; }, 1000);
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ABOUT));
    EXPECT_FALSE(readDuringDialog);
    EXPECT_EQ(ListedIds(), (std::vector<int>{1, 2}));
}

// The window follows the folder open now: after Open Folder, kov's add into
// the folder opened shows.
TEST_F(ProgramTest, TheWindowFollowsTheFolderOpenedSince)
{
    WriteFile("mail.msg", mail);
    ExpectKov(dir, {"new", "ONE"});
    ExpectKov(dir, {"new", "TWO"});
    Start("ONE.KOV");
    TestOnDialog("OpenBox", [](TestDialog& d) {
        d.type(IDC_OPEN_NAME, "TWO.KOV");
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_OPENFOLDER));
    ASSERT_EQ(ListedIds(), std::vector<int>{});
    // The window is back in front before kov files.
    TestProcessEvents();
    ExpectKov(dir, {"add", "TWO.KOV", "mail.msg"});
    EXPECT_TRUE(TestWaitFor([] { return ListedIds() == std::vector<int>{1}; }));
    EXPECT_EQ(std::string(folderState.folderName), "TWO.KOV");
}

// A writer that holds the folder a long time (a large document being filed)
// does not hold the window: it goes on taking events and reads the folder
// once the writer lets go. Should the window wait on the lock all the same,
// the writer lets go after a while, and the wait shows as time.
TEST_F(ProgramTest, AWriterAtWorkDoesNotHoldTheWindow)
{
    WriteFolder("ONE.KOV", NumberedDocuments(1));
    Start("ONE.KOV");
    TestProcessEvents();
    int writer = open(Path("ONE.KOV").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    std::mutex m;
    std::condition_variable done;
    bool released = false;
    std::thread lettingGo([&] {
        std::unique_lock<std::mutex> lock(m);
        done.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
        flock(writer, LOCK_UN);
    });
    // The writer marks document 1 in place, under its lock.
    Patch(Path("ONE.KOV"), 260 + ENTRY_FLAGS_OFFSET, std::string(1, (char)FLAG_DELETED));
    auto marked = [] { return (ListedDocuments()[0].flags & FLAG_DELETED) != 0; };
    auto start = std::chrono::steady_clock::now();
    bool readUnderTheLock = TestWaitFor(marked, 1000);
    auto waited = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    done.notify_one();
    lettingGo.join();
    EXPECT_FALSE(readUnderTheLock);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 3000);
    EXPECT_TRUE(TestWaitFor(marked));
    close(writer);
}

}  // namespace
