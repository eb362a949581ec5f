// Every dialog template of the program, shown as its template makes it:
// each control's text is shown whole, in the one size of its dialog font,
// under a title bar with a close box only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user/user.h"
#include "resources/resources.h"

namespace {

BOOL PlainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL))
        EndDialog(dialog, static_cast<int>(wParam));
    return FALSE;
}

TEST(DialogTemplates, EveryControlsTextFitsItsWidgetInOneSizeUnderATitleAndCloseBoxOnly)
{
    TestResetAll();
    RegisterResources();
    std::vector<std::string> names = TestDialogTemplateNames();
    ASSERT_GE(names.size(), 11u);
    for (const std::string& name : names) {
        std::vector<std::string> cut;
        bool shown = false;
        TestOnDialog(name.c_str(), [&](TestDialog& d) {
            shown = true;
            cut = d.cutTexts();
            // A modal dialog that could be minimized would leave its owner
            // blocked behind nothing; the viewer may be maximized.
            if (name != "VIEWBOX") {
                EXPECT_TRUE(d.titleAndCloseOnly()) << name;
            }
            if (const char* dir = std::getenv("QUORVANE_SHOT_DIR"))
                d.savePng((std::string(dir) + "/" + name + ".png").c_str());
            d.key(VK_ESCAPE);
        });
        if (name == "PRINT") {
            // The modeless one is made as its command makes it.
            HWND print = CreateDialog(1, name.c_str(), 0, PlainDialogProc);
            ASSERT_NE(print, 0u);
            TestDialog d = TestDialogOf(print);
            cut = d.cutTexts();
            EXPECT_TRUE(d.titleAndCloseOnly()) << name;
            if (const char* dir = std::getenv("QUORVANE_SHOT_DIR"))
                d.savePng((std::string(dir) + "/" + name + ".png").c_str());
            DestroyWindow(print);
            TestResetAll();
            RegisterResources();
            continue;
        }
        DialogBox(1, name.c_str(), 0, PlainDialogProc);
        EXPECT_TRUE(shown) << name;
        std::string all;
        for (const std::string& c : cut) all += "\n  " + c;
        EXPECT_TRUE(cut.empty()) << name << all;
    }
    EXPECT_TRUE(TestProblems().empty());
}

}  // namespace

namespace {

// Message boxes too, whatever their buttons and icon, owned or not.
TEST(MessageBoxes, HaveATitleAndACloseBoxOnly)
{
    TestResetAll();
    const UINT styles[] = {MB_OK, MB_OKCANCEL | MB_ICONQUESTION, MB_YESNO | MB_ICONEXCLAMATION, MB_ICONSTOP};
    for (UINT style : styles) {
        TestPressOnMessageBoxes({VK_ESCAPE});
        MessageBox(0, "A message", "A caption", style);
    }
    ASSERT_EQ(TestMessageBoxLog().size(), 4u);
    for (const TestMessageBoxEntry& box : TestMessageBoxLog())
        EXPECT_TRUE(box.titleAndCloseOnly) << box.style;
    EXPECT_TRUE(TestProblems().empty());
}

}  // namespace
