// WinHelp: our help viewer showing a file's contents or one topic, its
// lookup of bare file names, and the test driver's log in its place.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/testing.h"
#include "platform/user/user.h"
#include "tests/support/files.h"

namespace {

// Finds the viewer by the object name of its window and counts it only while visible, so a closed
// viewer gives null. The browser belongs to its window; the caller must not delete it.
QTextBrowser* ShownViewer()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("WinHelp") && window->isVisible())
            return window->findChild<QTextBrowser*>();
    return nullptr;
}

// Writes a small HTML page whose anchor "31" is where HELP_CONTEXT with 31 should land, and whose
// title should become the window's. The stream is a temporary, so the file is closed and complete
// on return.
void WriteHelpFile(const std::string& path, const char* title)
{
    std::ofstream(path) << "<html><head><title>" << title << "</title></head><body>"
                        << "<h1>Contents</h1><a href=\"#31\">Search</a>"
                        << "<h2><a name=\"31\">Search</a></h2><p>Finding documents.</p></body></html>";
}

// Runs each test in a temporary directory of its own, made the current one so that bare help file
// names are looked up there, with logging off so that WinHelp shows a real window unless the test
// turns logging on.
class GdiWinHelp : public testing::Test {
protected:
    void SetUp() override
    {
        TestLogHelpAndPrograms(false);
        dir = MakeTempDir("platform");
        ASSERT_FALSE(dir.empty());
        ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        // Closes a viewer the test left open, before its files go. In the test that leaves logging
        // on, this call is only logged, and no viewer is there to close.
        WinHelp(0, "KOV.HLP", HELP_QUIT, 0);
        // Objects handed to deleteLater go only when their deferred event is delivered. No event
        // loop runs between tests, so it is delivered here, or an old window could live on into
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TestLogHelpAndPrograms(false);
        // Back to the old directory before the temporary one is removed, so that the process does
        // not stay in a directory that is gone.
        EXPECT_EQ(chdir(oldDir), 0);
        RemoveTree(dir);
    }
    std::string dir;
    char oldDir[PATH_MAX];
};

}  // namespace

TEST_F(GdiWinHelp, UnderTheTestDriverCallsAreOnlyLogged)
{
    TestLogHelpAndPrograms(true);
    EXPECT_TRUE(WinHelp(0, "/opt/quorvane/KOV.HLP", HELP_CONTEXT, 31));
    EXPECT_TRUE(WinHelp(0, "kov_strt.hlp", HELP_INDEX, 0));
    EXPECT_TRUE(WinHelp(0, "/opt/quorvane/KOVNOTES.HLP", HELP_QUIT, 0));
    // An entry holds the file name without its directory, then the command, and the topic number
    // only for HELP_CONTEXT. The test writes none of these files; the calls succeed all the same.
    EXPECT_EQ(TestWinHelpLog(), (std::vector<std::string>{"KOV.HLP HELP_CONTEXT 31", "kov_strt.hlp HELP_INDEX",
                                                          "KOVNOTES.HLP HELP_QUIT"}));
    EXPECT_EQ(ShownViewer(), nullptr) << "nothing is shown";
}

TEST_F(GdiWinHelp, ShowsATopicOrTheContentsAndQuitCloses)
{
    WriteHelpFile(dir + "/KOV.HLP", "Quorvane Help");
    WriteHelpFile(dir + "/KOVNOTES.HLP", "Release Notes");
    EXPECT_TRUE(WinHelp(0, "KOV.HLP", HELP_CONTEXT, 31));
    QTextBrowser* browser = ShownViewer();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().toLocalFile(), QString::fromStdString(dir + "/KOV.HLP"));
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("31"));
    EXPECT_EQ(browser->window()->windowTitle(), QStringLiteral("Quorvane Help"));
    EXPECT_TRUE(browser->toPlainText().contains("Finding documents.")) << "read as HTML, not as plain text";
    EXPECT_FALSE(browser->toPlainText().contains("<h1>"));

    EXPECT_TRUE(WinHelp(0, (dir + "/KOVNOTES.HLP").c_str(), HELP_INDEX, 0));
    // The same browser must come back with the second file in it. Its fragment must be empty too:
    // the 31 of the first call may not carry over to a call for the contents.
    EXPECT_EQ(ShownViewer(), browser) << "one viewer window";
    EXPECT_EQ(browser->source().fileName(), QStringLiteral("KOVNOTES.HLP"));
    EXPECT_TRUE(browser->source().fragment().isEmpty());
    EXPECT_EQ(browser->window()->windowTitle(), QStringLiteral("Release Notes"));

    EXPECT_TRUE(WinHelp(0, "KOVNOTES.HLP", HELP_QUIT, 0));
    // Lets a deletion put off by the quit happen now. The browser pointer may dangle from here on
    // and is not used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShownViewer(), nullptr);
    EXPECT_TRUE(WinHelp(0, "KOV.HLP", HELP_QUIT, 0)) << "quitting twice is harmless";
}

TEST_F(GdiWinHelp, ABareNameIsFoundBesideTheExecutable)
{
    char module[HOST_PATH_ROOM];
    GetModuleFileName(0, module, sizeof module);
    // Cuts the executable's path at its last slash and puts the help file there. The current
    // directory is the empty temporary one, so the lookup cannot find the name in it.
    std::string beside = std::string(module).substr(0, std::string(module).rfind('/')) + "/QVTEST.HLP";
    WriteHelpFile(beside, "Beside");
    EXPECT_TRUE(WinHelp(0, "QVTEST.HLP", HELP_INDEX, 0));
    QTextBrowser* browser = ShownViewer();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().toLocalFile(), QString::fromStdString(beside));
    // This file lies outside the temporary directory, so RemoveTree in TearDown does not reach it.
    unlink(beside.c_str());
}

TEST_F(GdiWinHelp, AMissingFileIsReported)
{
    // Three ways to fail: a bare name found nowhere, a path through a directory that does not
    // exist, and no name at all.
    EXPECT_FALSE(WinHelp(0, "NOSUCH.HLP", HELP_INDEX, 0));
    EXPECT_FALSE(WinHelp(0, (dir + "/gone/KOV.HLP").c_str(), HELP_CONTEXT, 12));
    EXPECT_FALSE(WinHelp(0, nullptr, HELP_INDEX, 0));
}

// The viewer's text as a screen reader reads it: a document of topics (a
// heading with the paragraphs under it) and links, one part at a time; a
// topic asked for has the keyboard, Down and Up move from part to part.
TEST_F(GdiWinHelp, TheTextIsReadTopicByTopicAndLinkByLink)
{
    std::ofstream(dir + "/KOV.HLP") << "<html><head><title>Quorvane Help</title></head><body>"
                                    << "<h1>Quorvane Help</h1><p>One folder file.</p>"
                                    << "<h2>Contents</h2><ul><li><a href=\"#12\">Open Folder</a></li>"
                                    << "<li><a href=\"#31\">Search</a></li></ul><p>Press <b>F1</b>.</p>"
                                    << "<h2><a name=\"12\">Open Folder</a></h2><p>Opens a folder.</p>"
                                    << "<h2><a name=\"31\">Search</a></h2><p>Finds documents.</p>"
                                    << "<p>Pick hits.</p></body></html>";
    ASSERT_TRUE(WinHelp(0, "KOV.HLP", HELP_CONTEXT, 31));
    QTextBrowser* browser = ShownViewer();
    ASSERT_NE(browser, nullptr);
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(browser);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->role(), QAccessible::Document);
    EXPECT_EQ(text->text(QAccessible::Name).toStdString(), "Quorvane Help");
    // The parts in reading order. A heading joins the paragraphs under it with line breaks, but a
    // link is a part of its own and splits its topic: "Contents" stands alone, its two links
    // follow, and "Press F1." comes after them as a separate paragraph. Bold text does not split a
    // part.
    const struct {
        QAccessible::Role role;
        const char* name;
    } parts[] = {
        {QAccessible::Paragraph, "Quorvane Help\nOne folder file."},
        {QAccessible::Paragraph, "Contents"},
        {QAccessible::Link, "Open Folder"},
        {QAccessible::Link, "Search"},
        {QAccessible::Paragraph, "Press F1."},
        {QAccessible::Paragraph, "Open Folder\nOpens a folder."},
        {QAccessible::Paragraph, "Search\nFinds documents.\nPick hits."},
    };
    ASSERT_EQ(text->childCount(), 7);
    for (int i = 0; i < 7; i++) {
        QAccessibleInterface* part = text->child(i);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->role(), parts[i].role) << i;
        EXPECT_EQ(part->text(QAccessible::Name).toStdString(), parts[i].name) << i;
        EXPECT_EQ(part->parent(), text);
        EXPECT_EQ(text->indexOfChild(part), i);
    }
    // The topic with anchor 31 is the last heading, which is part 6 of 0 to 6.
    EXPECT_EQ(text->focusChild(), text->child(6)) << "the topic asked for";

    // Starts from part 6: Down at the last part stays there, then three times Up goes to 5, 4 and
    // 3. Part 3 is the link "Search", which the Enter below depends on.
    const struct {
        int key;
        int part;
    } moves[] = {{Qt::Key_Down, 6}, {Qt::Key_Up, 5}, {Qt::Key_Up, 4}, {Qt::Key_Up, 3}};
    for (const auto& move : moves) {
        QKeyEvent press(QEvent::KeyPress, move.key, Qt::NoModifier);
        // sendEvent handles the key before it returns, so the focus can be checked at once.
        QApplication::sendEvent(browser, &press);
        EXPECT_EQ(text->focusChild(), text->child(move.part)) << move.part;
    }
    // On a link, Enter follows it to its topic, which then has the keyboard.
    EXPECT_EQ(browser->textCursor().selectedText(), QStringLiteral("Search"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(browser, &enter);
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("31"));
    // The fragment was already 31 from the first call, so it is this move of the focus, from part
    // 3 to part 6, that shows the link was followed.
    EXPECT_EQ(text->focusChild(), text->child(6));

    // The contents of a file start at its top.
    ASSERT_TRUE(WinHelp(0, "KOV.HLP", HELP_INDEX, 0));
    // The viewer window is reused, so the interface fetched at the start still describes it after
    // the new call.
    EXPECT_EQ(text->focusChild(), text->child(0));
}
