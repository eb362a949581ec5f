// What an edit field tells as the user types, and owner-drawn list boxes:
// each line drawn as usual, then handed to the owner to draw over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/dlgtemplate.h"
#include "tests/platform/fixture.h"

namespace {

// Shows one modal dialog, with an edit field, an owner-drawn list box and an OK button, and checks
// what its owner is told. RunOwnerBox runs a handler that plays the user while the dialog is up.
// The tests then read the shared `messages` log through Notices, or answer messages as they arrive
// by setting `reaction`. The drawing test photographs the list before and after it starts
// inverting a line, and compares the two images by their dark pixels.
enum { ID_QUERY = 301, ID_LINES = 302 };

const DLGCONTROL kControls[] = {
    {"EDIT", "", ID_QUERY, DLG_EDITTEXT, 4, 4, 120, 12},
    {"LISTBOX", "", ID_LINES, WS_BORDER | WS_VSCROLL | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED, 4, 20, 120, 60},
    {"BUTTON", "OK", ID_OK, DLG_DEFPUSHBUTTON, 130, 4, 40, 14},
};
const DLGTEMPLATE kOwnerBox = {"OWNERBOX", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 180, 90,
                               "Owner", 0, nullptr, kControls, 3};

class OwnerDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        StartPlatformTest();
        RegisterDialogTemplate(&kOwnerBox);
    }
    void TearDown() override
    {
        EXPECT_TRUE(TestProblems().empty()) << TestProblems().front();
    }
};

// The handler is registered first because DialogBox is modal and returns only when the dialog has
// ended. A handler therefore has to close the dialog itself, which both tests do by clicking OK.
void RunOwnerBox(std::function<void(TestDialog&)> handler)
{
    TestOnDialog("OWNERBOX", std::move(handler));
    DialogBox(1, "OwnerBox", 0, RecordingDialogProc);
}

// The control's id is the whole of wParam, and the notification code is the high word of lParam.
std::vector<int> Notices(int id)
{
    std::vector<int> codes;
    for (const Logged& entry : messages)
        if (entry.message == WM_COMMAND && entry.wParam == (WPARAM)id) codes.push_back(HIWORD(entry.lParam));
    return codes;
}

// Dark means a grey value under 100 of 255. Only the difference between two images is used, so
// borders and scroll bars, dark in both, cancel out.
int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            if (qGray(image.pixel(x, y)) < 100) dark++;
    return dark;
}

TEST_F(OwnerDrawTest, AFieldTellsEachChangeTheUserMakesAndNotTheProgramsOwn)
{
    // Starts at 1 so that a handler that never ran fails the check for 0.
    size_t afterProgram = 1;
    RunOwnerBox([&](TestDialog& d) {
        SetDlgItemText(d.hwnd, ID_QUERY, "set by the program");
        afterProgram = Notices(ID_QUERY).size();
        d.type(ID_QUERY, "ab");
        d.click(ID_OK);
    });
    EXPECT_EQ(afterProgram, 0u);
    std::vector<int> codes = Notices(ID_QUERY);
    ASSERT_FALSE(codes.empty());
    for (int code : codes) EXPECT_EQ(code, EN_CHANGE);
}

TEST_F(OwnerDrawTest, TheOwnerDrawsOverEachLineItsTextShows)
{
    std::vector<DRAWITEMSTRUCT> asked;
    bool invert = false;
    reaction = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        // -1 leaves the message to its usual handling.
        if (message != WM_DRAWITEM) return -1;
        const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
        // Copied, since the items are examined after the dialog has closed.
        asked.push_back(*item);
        if (invert && item->itemID == 1) InvertRect(item->hDC, &item->rcItem);
        return TRUE;
    };
    QImage plain, marked;
    std::string second;
    RunOwnerBox([&](TestDialog& d) {
        for (const char* line : {"first", "second", "third"})
            SendDlgItemMessage(d.hwnd, ID_LINES, LB_ADDSTRING, 0, (LPARAM)line);
        plain = d.image(ID_LINES);
        invert = true;
        marked = d.image(ID_LINES);
        second = d.lines(ID_LINES).at(1);
        d.click(ID_OK);
    });
    // The lambda refers to this test's locals and must not outlive them.
    reaction = nullptr;
    ASSERT_FALSE(asked.empty());
    std::vector<UINT> lines;
    for (const DRAWITEMSTRUCT& item : asked) {
        EXPECT_EQ(item.CtlType, (UINT)ODT_LISTBOX);
        EXPECT_EQ(item.CtlID, (UINT)ID_LINES);
        EXPECT_EQ(item.itemAction, (UINT)ODA_DRAWENTIRE);
        EXPECT_GT(item.rcItem.right, item.rcItem.left);
        EXPECT_GT(item.rcItem.bottom, item.rcItem.top);
        lines.push_back(item.itemID);
    }
    for (UINT line : {0u, 1u, 2u}) EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // The second line's text rectangle turned dark; the lines keep their texts.
    const DRAWITEMSTRUCT& one = asked.back();
    int area = (one.rcItem.right - one.rcItem.left) * (one.rcItem.bottom - one.rcItem.top);
    // Half the area is enough: the light ground turns dark, but the letters in it turn light.
    EXPECT_GT(DarkPixels(marked) - DarkPixels(plain), area / 2);
    EXPECT_EQ(second, "second");
}

}  // namespace
