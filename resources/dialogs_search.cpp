// The templates of the Search dialog, the viewer and the Find Words window.
// Positions and sizes are in dialog units; all use the system font, and the
// first two get their captions at run time.
#include "platform/user/dlgtemplate.h"
#include "resources/KOV.h"
#include "resources/resources.h"

namespace {

#define DIALOG_STYLE (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
#define COUNT(a) (int)(sizeof a / sizeof a[0])

// The hits: several can be picked at once, and a double click extracts.
// Document lines are wider than the box: it scrolls sideways.
#define HIT_LIST (WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_MULTIPLESEL)
// The text lines: shown, never acted on; the words a word search found are
// drawn inverted over them.
#define TEXT_LIST \
    (WS_BORDER | WS_VSCROLL | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL | LBS_MULTIPLESEL)
// The documents a word search found, one a line, best first, with the words
// found inverted; Enter or a double click views one.
#define WORD_HITS (WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED)

const DLGCONTROL searchControls[] = {
    {"STATIC", "Search For", IDC_SRCH_LABEL, DLG_LTEXT, 10, 6, 42, 10},
    {"EDIT", "", IDC_SRCH_TEXT, DLG_EDITTEXT, 62, 4, 188, 12},
    {"LISTBOX", "", IDC_SRCH_LIST, HIT_LIST, 4, 20, 246, 65},
    {"BUTTON", "&Find", IDC_SRCH_FIND, DLG_DEFPUSHBUTTON, 256, 20, 30, 15},
    {"BUTTON", "&View", IDC_SRCH_VIEW, DLG_PUSHBUTTON, 256, 44, 30, 15},
    {"BUTTON", "&Extract", IDC_AFFIRM, DLG_PUSHBUTTON, 256, 80, 30, 15},
    {"BUTTON", "&Cancel", IDC_CANCELBTN, DLG_PUSHBUTTON, 256, 102, 30, 15},
    {"BUTTON", "Search Index", IDC_SRCH_INDEX, DLG_CHECKBOX, 30, 90, 65, 10},
    {"BUTTON", "Search Document Text", IDC_SRCH_DOCTEXT, DLG_CHECKBOX, 30, 100, 90, 10},
    {"BUTTON", "Match Upper/Lower Case", IDC_SRCH_MATCHCASE, DLG_CHECKBOX, 30, 110, 95, 10},
    {"BUTTON", "Launch to Application", IDC_SRCH_LAUNCH, DLG_CHECKBOX, 154, 90, 85, 10},
    {"BUTTON", "Delete if NOT Modified", IDC_SRCH_NOTMODIFIED, DLG_CHECKBOX, 154, 100, 85, 10},
};

const DLGTEMPLATE searchDialog = {
    "SRCHBOX", DIALOG_STYLE, -29, 35, 295, 126, nullptr, 0, nullptr, searchControls, COUNT(searchControls)};

const DLGCONTROL viewControls[] = {
    {"BUTTON", "<<", IDC_VIEW_PREV, DLG_PUSHBUTTON, 234, 18, 15, 10},
    {"BUTTON", ">>", IDC_VIEW_NEXT, DLG_PUSHBUTTON, 256, 18, 15, 10},
    {"BUTTON", "Ok", IDC_AFFIRM, DLG_DEFPUSHBUTTON, 238, 84, 30, 16},
    {"BUTTON", "Cancel", IDC_CANCELBTN, DLG_PUSHBUTTON, 238, 106, 30, 16},
    {"STATIC", "Text", IDC_VIEW_LINE, DLG_LTEXT, 6, 6, 264, 8},
    {"LISTBOX", "", IDC_VIEW_LIST, TEXT_LIST, 4, 18, 224, 105},
    // The page view: its toggle, and the zoom and page number it shows.
    {"BUTTON", "&Page", IDC_VIEW_PAGEMODE, DLG_PUSHBUTTON | WS_DISABLED, 238, 34, 30, 14},
    {"BUTTON", "+", IDC_VIEW_ZOOMIN, DLG_PUSHBUTTON, 238, 52, 14, 12},
    {"BUTTON", "-", IDC_VIEW_ZOOMOUT, DLG_PUSHBUTTON, 254, 52, 14, 12},
    {"STATIC", "", IDC_VIEW_PAGENUM, DLG_CTEXT, 232, 66, 46, 16},
};

// The viewer can be resized and maximized: the text or the page fills it.
const DLGTEMPLATE viewDialog = {"VIEWBOX",    DIALOG_STYLE | WS_THICKFRAME | WS_MAXIMIZEBOX, -22, 10, 280, 128, nullptr, 0, nullptr,
                                viewControls, COUNT(viewControls)};

// Find Words: the query, what it found, and how many (or what the index is
// doing), read as the dialog's description.
const DLGCONTROL findControls[] = {
    {"STATIC", "&Words", IDC_FIND_LABEL, DLG_LTEXT, 6, 6, 30, 10},
    {"EDIT", "", IDC_FIND_TEXT, DLG_EDITTEXT | ES_AUTOHSCROLL, 40, 4, 274, 12},
    {"STATIC", "&Documents found", IDC_FIND_LISTLABEL, DLG_LTEXT, 6, 20, 100, 8},
    {"LISTBOX", "", IDC_FIND_LIST, WORD_HITS, 4, 30, 310, 110},
    {"BUTTON", "&View", IDC_AFFIRM, DLG_DEFPUSHBUTTON, 214, 144, 46, 15},
    {"BUTTON", "Cancel", IDC_CANCELBTN, DLG_PUSHBUTTON, 268, 144, 46, 15},
    {"STATIC", "", IDC_FIND_COUNT, DLG_LTEXT, 6, 147, 200, 10},
};

const DLGTEMPLATE findDialog = {"FINDBOX",   DIALOG_STYLE,        -30, 10, 320, 164, "Find Words", 0, nullptr,
                                findControls, COUNT(findControls)};

}  // namespace

void RegisterSearchDialogs()
{
    RegisterDialogTemplate(&searchDialog);
    RegisterDialogTemplate(&viewDialog);
    RegisterDialogTemplate(&findDialog);
}
