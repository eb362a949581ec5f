// WinHelp: our help viewer showing a file's contents or one topic, its
// lookup of bare file names, and the test driver's log in its place.
#include <QApplication>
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

QTextBrowser* ShownViewer()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("WinHelp") && window->isVisible())
            return window->findChild<QTextBrowser*>();
    return nullptr;
}

void WriteHelpFile(const std::string& path, const char* title)
{
    std::ofstream(path) << "<html><head><title>" << title << "</title></head><body>"
                        << "<h1>Contents</h1><a href=\"#31\">Search</a>"
                        << "<h2><a name=\"31\">Search</a></h2><p>Finding documents.</p></body></html>";
}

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
        WinHelp(0, "KOV.HLP", HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TestLogHelpAndPrograms(false);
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
    EXPECT_EQ(ShownViewer(), browser) << "one viewer window";
    EXPECT_EQ(browser->source().fileName(), QStringLiteral("KOVNOTES.HLP"));
    EXPECT_TRUE(browser->source().fragment().isEmpty());
    EXPECT_EQ(browser->window()->windowTitle(), QStringLiteral("Release Notes"));

    EXPECT_TRUE(WinHelp(0, "KOVNOTES.HLP", HELP_QUIT, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShownViewer(), nullptr);
    EXPECT_TRUE(WinHelp(0, "KOV.HLP", HELP_QUIT, 0)) << "quitting twice is harmless";
}

TEST_F(GdiWinHelp, ABareNameIsFoundBesideTheExecutable)
{
    char module[HOST_PATH_ROOM];
    GetModuleFileName(0, module, sizeof module);
    std::string beside = std::string(module).substr(0, std::string(module).rfind('/')) + "/QVTEST.HLP";
    WriteHelpFile(beside, "Beside");
    EXPECT_TRUE(WinHelp(0, "QVTEST.HLP", HELP_INDEX, 0));
    QTextBrowser* browser = ShownViewer();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().toLocalFile(), QString::fromStdString(beside));
    unlink(beside.c_str());
}

TEST_F(GdiWinHelp, AMissingFileIsReported)
{
    EXPECT_FALSE(WinHelp(0, "NOSUCH.HLP", HELP_INDEX, 0));
    EXPECT_FALSE(WinHelp(0, (dir + "/gone/KOV.HLP").c_str(), HELP_CONTEXT, 12));
    EXPECT_FALSE(WinHelp(0, nullptr, HELP_INDEX, 0));
}
