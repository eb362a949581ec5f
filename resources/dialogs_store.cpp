// The folder store's dialog templates: New Folder, the file choosers' "OpenBox"
// and Delete Document. Positions and sizes are in dialog units.
#include "platform/user/dlgtemplate.h"
#include "resources/KOV.h"
#include "resources/resources.h"

namespace {

#define DIALOG_STYLE (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
#define NAME_FIELD (DLG_EDITTEXT | ES_AUTOHSCROLL)
#define COUNT(a) (int)(sizeof a / sizeof a[0])

// The procedure sets the caption.
const DLGCONTROL newControls[] = {
    {"STATIC", "New Folder Name", IDC_NEW_LABEL, DLG_LTEXT, 2, 6, 62, 10},
    {"EDIT", "", IDC_NEW_NAME, NAME_FIELD, 66, 4, 80, 12},
    {"BUTTON", "OK", IDC_AFFIRM, DLG_DEFPUSHBUTTON, 26, 24, 35, 15},
    {"BUTTON", "Cancel", IDC_CANCELBTN, DLG_PUSHBUTTON, 78, 24, 35, 15},
};

const DLGTEMPLATE newDialog = {"NEWBOX",    DIALOG_STYLE,      12, 29, 150, 44, nullptr, 0, nullptr,
                               newControls, COUNT(newControls)};

// Shared by Open Folder and the Add file chooser; each sets its caption.
// The list holds a dozen names whole beside its scroll bar: host
// directories hold more, and longer, names than 8.3 ones.
const DLGCONTROL openControls[] = {
    {"STATIC", "Open File &Name", IDC_OPEN_LABEL, DLG_LTEXT, 10, 3, 128, 10},
    {"EDIT", "", IDC_OPEN_NAME, NAME_FIELD, 10, 15, 130, 12},
    {"STATIC", "&Files in", IDC_OPEN_FILESIN, DLG_LTEXT, 10, 30, 37, 10},
    {"STATIC", "Text", IDC_OPEN_DIR, DLG_LTEXT, 50, 30, 140, 10},
    {"LISTBOX", "", IDC_OPEN_LIST, DLG_LISTBOX | LBS_SORT | WS_VSCROLL | WS_TABSTOP, 10, 42, 130, 97},
    {"BUTTON", "&Open", IDC_AFFIRM, DLG_DEFPUSHBUTTON, 152, 55, 38, 15},
    {"BUTTON", "&Cancel", IDC_CANCELBTN, DLG_PUSHBUTTON, 152, 75, 38, 15},
};

const DLGTEMPLATE openDialog = {"OpenBox",    DIALOG_STYLE,       50, 39, 200, 146, nullptr, 0, nullptr,
                                openControls, COUNT(openControls)};

// Cancel is the default button: Enter never deletes. The field shows the
// five digits of the highest ID inside the host's frame.
const DLGCONTROL deleteControls[] = {
    {"BUTTON", "Cancel", IDC_CANCELBTN, DLG_DEFPUSHBUTTON, 43, 37, 40, 14},
    {"BUTTON", "Delete", IDC_AFFIRM, DLG_PUSHBUTTON, 99, 37, 40, 14},
    {"STATIC", "Document ID", IDC_DEL_LABEL, DLG_RTEXT, 42, 14, 50, 8},
    {"EDIT", "", IDC_DEL_NUMBER, NAME_FIELD, 99, 12, 30, 12},
};

const DLGTEMPLATE deleteDialog = {
    "DELBOX",       DIALOG_STYLE | DS_SETFONT, 6, 18, 182, 57, "Delete Document", 8, "MS Sans Serif",
    deleteControls, COUNT(deleteControls)};

}  // namespace

void RegisterStoreDialogs()
{
    RegisterDialogTemplate(&newDialog);
    RegisterDialogTemplate(&openDialog);
    RegisterDialogTemplate(&deleteDialog);
}
