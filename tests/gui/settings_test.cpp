// The Settings dialog: every box shows and flips its bit, the double-click
// pair, OK writing only a change, Cancel dropping every click.
#include "tests/support/programfixture.h"

#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

class SettingsTest : public ProgramTest {};

struct OptionBox {
    int id;
    WORD bit;
};

const OptionBox optionBoxes[] = {
    {2001, SF_COL_ID},       {2002, SF_COL_NAME},     {2003, SF_COL_SIZE},
    {2004, SF_COL_DATE},     {2005, SF_COL_TO},       {2006, SF_COL_FROM},
    {2007, SF_COL_SUBJECT},  {2008, SF_DELETE_ADDED}, {2009, SF_LAUNCH},
    {2010, SF_SEARCH_INDEX}, {2011, SF_SEARCH_TEXT},  {2012, SF_MATCH_CASE},
};

TEST_F(SettingsTest, EachBoxShowsAndFlipsItsOwnBit)
{
    Start();
    for (const OptionBox& box : optionBoxes) {
        WORD before = options.SettingsFlags;
        int shown = -1, afterClick = -1;
        TestOnDialog("SETTINGS", [&](TestDialog& d) {
            shown = d.checked(box.id);
            d.click(box.id);
            afterClick = d.checked(box.id);
            d.click(9991);
        });
        ASSERT_TRUE(TestMenuCommand(program.mainWindow, 2000));
        EXPECT_EQ(shown, 1) << box.id;
        EXPECT_EQ(afterClick, 0) << box.id;
        EXPECT_EQ(options.SettingsFlags, before & ~box.bit) << box.id;
        EXPECT_EQ(ProfileKey("SETTINGS"), std::to_string(options.SettingsFlags)) << box.id;
    }
}

TEST_F(SettingsTest, DoubleClickChoicesExcludeEachOther)
{
    Start();
    std::vector<int> marks;
    std::string caption;
    TestOnDialog("SETTINGS", [&](TestDialog& d) {
        caption = d.caption();
        for (int id : {0, 2015, 2015, 2016}) {
            if (id) d.click(id);
            marks.push_back(d.checked(2015));
            marks.push_back(d.checked(2016));
        }
        d.click(9991);
    });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 2000));
    EXPECT_EQ(caption, "Settings");
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(options.SettingsFlags, 0xFFFF & ~SF_DBLCLK_EXTRACT);
}

TEST_F(SettingsTest, DeleteIfNotModifiedHoldsNoMark)
{
    Start();
    std::vector<int> marks;
    TestOnDialog("SETTINGS", [&](TestDialog& d) {
        marks.push_back(d.checked(2014));
        d.click(2014);
        marks.push_back(d.checked(2014));
        d.click(9991);
    });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 2000));
    EXPECT_EQ(marks, (std::vector<int>{0, 0}));
    EXPECT_FALSE(Exists("WIN.INI"));
}

TEST_F(SettingsTest, OkWritesOnlyAChangeAndTheViewShowsItAtOnce)
{
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(2));
    Start("ARCHIVE.KOV");
    std::string before = ReadFile("WIN.INI");
    TestOnDialog("SETTINGS", [](TestDialog& d) { d.click(9991); });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 2000));
    EXPECT_EQ(ReadFile("WIN.INI"), before);

    TestOnDialog("SETTINGS", [](TestDialog& d) {
        d.click(2007);
        d.click(9991);
    });
    ASSERT_TRUE(TestMenuCommand(program.mainWindow, 2000));
    TestProcessEvents();
    EXPECT_EQ(ProfileKey("SETTINGS"), std::to_string(0xFFFF & ~SF_COL_SUBJECT));
    EXPECT_EQ(indexView.lineWidth, 124 - 41);
}

TEST_F(SettingsTest, CancelDropsEveryClick)
{
    Start();
    for (int close : {9992, IDCANCEL}) {
        TestOnDialog("SETTINGS", [close](TestDialog& d) {
            d.click(2001);
            d.click(2015);
            d.click(2012);
            if (close == IDCANCEL) {
                d.key(VK_ESCAPE);
            } else {
                d.click(close);
            }
        });
        ASSERT_TRUE(TestMenuCommand(program.mainWindow, 2000));
        EXPECT_EQ(options.SettingsFlags, 0xFFFF);
    }
    EXPECT_FALSE(Exists("WIN.INI"));
}

}  // namespace
