// The Settings dialog: the columns of the index view and the options that
// other dialogs also offer, edited in optionState.pendingSettings and committed on OK.
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "state/state.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"

namespace {

// The check boxes that each show and flip one bit. "Match Upper/Lower Case"
// works as the Search dialog's box of the same name does.
struct OptionBox {
    int id;
    WORD bit;
};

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

void ShowMark(HWND dialog, int id, WORD bit)
{
    SendDlgItemMessage(dialog, id, BM_SETCHECK, (optionState.pendingSettings & bit) ? 1 : 0, 0);
}

void OpenSettings(HWND dialog)
{
    SetWindowText(dialog, "Settings");
    optionState.pendingSettings = optionState.SettingsFlags;
    for (const OptionBox& box : optionBoxes) ShowMark(dialog, box.id, box.bit);
    ShowMark(dialog, IDC_SET_DBLEXTRACT, SF_DBLCLK_EXTRACT);
    ShowMark(dialog, IDC_SET_DBLVIEW, SF_DBLCLK_VIEW);
}

// The double click does one thing: choosing one choice clears the other.
void ChooseDoubleClick(HWND dialog, WORD chosen, WORD other)
{
    optionState.pendingSettings &= (WORD)~other;
    optionState.pendingSettings |= chosen;
    ShowMark(dialog, IDC_SET_DBLEXTRACT, SF_DBLCLK_EXTRACT);
    ShowMark(dialog, IDC_SET_DBLVIEW, SF_DBLCLK_VIEW);
}

BOOL FlipOption(HWND dialog, int id)
{
    for (const OptionBox& box : optionBoxes) {
        if (box.id == id) {
            optionState.pendingSettings ^= box.bit;
            ShowMark(dialog, box.id, box.bit);
            return TRUE;
        }
    }
    return FALSE;
}

void ConfirmSettings(HWND dialog)
{
    CommitPendingSettings();
    EndDialog(dialog, IDOK);
    RepaintIndexView(TRUE);
}

BOOL SettingsCommand(HWND dialog, WPARAM id)
{
    switch (id) {
    case IDC_SET_DBLEXTRACT: ChooseDoubleClick(dialog, SF_DBLCLK_EXTRACT, SF_DBLCLK_VIEW); return TRUE;
    case IDC_SET_DBLVIEW: ChooseDoubleClick(dialog, SF_DBLCLK_VIEW, SF_DBLCLK_EXTRACT); return TRUE;
    case IDC_AFFIRM: ConfirmSettings(dialog); return TRUE;
    case IDC_CANCELBTN:
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FlipOption(dialog, id);
    }
}

}  // namespace

BOOL SETTINGS(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: OpenSettings(dialog); return TRUE;
    case WM_COMMAND: return SettingsCommand(dialog, wParam);
    default: return FALSE;
    }
}
