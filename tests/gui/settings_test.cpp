// The Settings dialog: every box shows and flips its bit, the double-click
// pair, OK writing only a change, Cancel dropping every click.
#include "resources/KOV.h"
#include <QApplication>
#include <QWidget>
#include "tests/support/programfixture.h"

#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

// Every test here takes the same path: Start() runs the program, TestOnDialog hands over the
// clicks, and the Settings menu command then opens the dialog that receives them. The hand-over
// has to come before the command. What the clicks see is kept in locals and checked after the
// dialog has closed, against the flags in memory or WIN.INI.
class SettingsTest : public ProgramTest {};

struct OptionBox {
    int id;
    WORD bit;
};

// Only boxes that stand for one bit and flip at a click belong here. The double-click pair and
// IDC_SET_NOTMODIFIED behave otherwise and have tests of their own.
const OptionBox optionBoxes[] = {
    {IDC_SET_ID, SF_COL_ID},
    {IDC_SET_NAME, SF_COL_NAME},
    {IDC_SET_SIZE, SF_COL_SIZE},
    {IDC_SET_DATE, SF_COL_DATE},
    {IDC_SET_TO, SF_COL_TO},
    {IDC_SET_FROM, SF_COL_FROM},
    {IDC_SET_SUBJECT, SF_COL_SUBJECT},
    {IDC_SET_DELETEADDED, SF_DELETE_ADDED},
    {IDC_SET_LAUNCH, SF_LAUNCH},
    {IDC_SET_SRCHINDEX, SF_SEARCH_INDEX},
    {IDC_SET_SRCHTEXT, SF_SEARCH_TEXT},
    {IDC_SET_MATCHCASE, SF_MATCH_CASE},
};

TEST_F(SettingsTest, EachBoxShowsAndFlipsItsOwnBit)
{
    Start();
    for (const OptionBox& box : optionBoxes) {
        // The program starts once for the whole table, so flips pile up from round to round and
        // the starting flags must be read afresh.
        WORD before = optionState.SettingsFlags;
        // A check gives 0 or 1, so -1 makes the comparisons below fail if the dialog steps never
        // ran.
        int shown = -1, afterClick = -1;
        TestOnDialog("SETTINGS", [&](TestDialog& d) {
            shown = d.checked(box.id);
            d.click(box.id);
            afterClick = d.checked(box.id);
            d.click(IDC_AFFIRM);
        });
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SETTINGS));
        EXPECT_EQ(shown, (before & box.bit) != 0) << box.id;
        EXPECT_EQ(afterClick, !shown) << box.id;
        // The whole word is compared, so a click that also disturbed another box's bit fails here.
        EXPECT_EQ(optionState.SettingsFlags, before ^ box.bit) << box.id;
        EXPECT_EQ(ProfileKey("SETTINGS"), std::to_string(optionState.SettingsFlags)) << box.id;
    }
}

TEST_F(SettingsTest, DoubleClickChoicesExcludeEachOther)
{
    Start();
    std::vector<int> marks;
    std::string caption;
    TestOnDialog("SETTINGS", [&](TestDialog& d) {
        caption = d.caption();
        // The 0 is no control: it records the marks as the dialog opens, before a click. Extract
        // is clicked twice to show that a second click does not take its mark away.
        for (int id : {0, IDC_SET_DBLEXTRACT, IDC_SET_DBLEXTRACT, IDC_SET_DBLVIEW}) {
            if (id) d.click(id);
            marks.push_back(d.checked(IDC_SET_DBLEXTRACT));
            marks.push_back(d.checked(IDC_SET_DBLVIEW));
        }
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SETTINGS));
    EXPECT_EQ(caption, "Settings");
    // Read in pairs, extract then view: both marked at opening, then extract alone after each of
    // its two clicks, then view alone.
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(optionState.SettingsFlags, SF_FIRST_START & ~SF_DBLCLK_EXTRACT);
}

TEST_F(SettingsTest, DeleteIfNotModifiedHoldsNoMark)
{
    Start();
    std::vector<int> marks;
    TestOnDialog("SETTINGS", [&](TestDialog& d) {
        marks.push_back(d.checked(IDC_SET_NOTMODIFIED));
        d.click(IDC_SET_NOTMODIFIED);
        marks.push_back(d.checked(IDC_SET_NOTMODIFIED));
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SETTINGS));
    EXPECT_EQ(marks, (std::vector<int>{0, 0}));
    EXPECT_FALSE(Exists("WIN.INI"));
}

TEST_F(SettingsTest, OkWritesOnlyAChangeAndTheViewShowsItAtOnce)
{
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(2));
    Start("ARCHIVE.KOV");
    // Taken after the start, because opening a folder from the command line itself writes
    // DefaultFolder.
    std::string before = ReadFile("WIN.INI");
    TestOnDialog("SETTINGS", [](TestDialog& d) { d.click(IDC_AFFIRM); });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SETTINGS));
    EXPECT_EQ(ReadFile("WIN.INI"), before);

    TestOnDialog("SETTINGS", [](TestDialog& d) {
        d.click(IDC_SET_SUBJECT);
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SETTINGS));
    TestProcessEvents();
    EXPECT_EQ(ProfileKey("SETTINGS"), std::to_string(SF_FIRST_START & ~SF_COL_SUBJECT));
    // Without the subject column the line shrinks to 83 at once, with no restart.
    EXPECT_EQ(indexView.lineWidth, 124 - 41);
}

TEST_F(SettingsTest, CancelDropsEveryClick)
{
    Start();
    // Both ways out run in one program, so a click kept from the first round would also spoil the
    // second.
    for (int close : {IDC_CANCELBTN, IDCANCEL}) {
        TestOnDialog("SETTINGS", [close](TestDialog& d) {
            d.click(IDC_SET_ID);
            d.click(IDC_SET_DBLEXTRACT);
            d.click(IDC_SET_MATCHCASE);
            if (close == IDCANCEL) {
                d.key(VK_ESCAPE);
            } else {
                d.click(close);
            }
        });
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SETTINGS));
        EXPECT_EQ(optionState.SettingsFlags, SF_FIRST_START);
    }
    EXPECT_FALSE(Exists("WIN.INI"));
}

// The first box has the focus as the dialog opens, and shows its ring: the
// window is drawn as after a move by the keyboard.
TEST_F(SettingsTest, TheFirstBoxShowsItsFocusRingWhenTheDialogOpens)
{
    Start();
    bool ringAtOpen = false;
    int focusAtOpen = 0;
    TestOnDialog("SETTINGS", [&](TestDialog& d) {
        // Pending events run first, so that focus has settled before it is read.
        TestProcessEvents();
        focusAtOpen = d.focus();
        QWidget* box = QApplication::focusWidget();
        // Qt keeps this attribute on the top-level window, not on the box, and focusWidget() may
        // be null.
        ringAtOpen = box && box->window()->testAttribute(Qt::WA_KeyboardFocusChange);
        d.click(IDC_CANCELBTN);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_SETTINGS));
    EXPECT_EQ(focusAtOpen, IDC_SET_ID);
    EXPECT_TRUE(ringAtOpen);
}

}  // namespace
