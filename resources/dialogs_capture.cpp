// The Add Document dialog's template. Positions and sizes are in dialog
// units; the procedure sets the caption.
#include "platform/user/dlgtemplate.h"
#include "resources/KOV.h"
#include "resources/resources.h"

namespace {

// ES_AUTOHSCROLL lets an entry run past the visible width of its box; without it the edit control
// would take no more text once the box is full.
#define FIELD (DLG_EDITTEXT | ES_AUTOHSCROLL)

// Labels stand at x 6 and their values at x 74. Control numbers need to be unique only within one
// dialog: 104 is the size label here and the file name label in EXTRACT.
const DLGCONTROL addControls[] = {
    {"STATIC", "Document ID", IDC_ADD_IDLABEL, DLG_LTEXT, 6, 6, 65, 10},
    {"STATIC", "Text", IDC_ADD_ID, DLG_LTEXT, 74, 6, 65, 10},
    {"STATIC", "FileName", IDC_ADD_NAMELABEL, DLG_LTEXT, 6, 16, 65, 10},
    {"STATIC", "Text", IDC_ADD_NAME, DLG_LTEXT, 74, 16, 194, 10},
    {"STATIC", "File Size", IDC_ADD_SIZELABEL, DLG_LTEXT, 6, 26, 65, 10},
    {"STATIC", "Text", IDC_ADD_SIZE, DLG_LTEXT, 74, 26, 68, 10},
    {"STATIC", "Document Information", IDC_ADD_INFO, DLG_CTEXT, 4, 36, 260, 10},
    {"STATIC", "Date", IDC_ADD_DATELABEL, DLG_LTEXT, 6, 48, 65, 10},
    {"EDIT", "", IDC_ADD_DATE, FIELD, 74, 48, 44, 12},
    {"STATIC", "To", IDC_ADD_TOLABEL, DLG_LTEXT, 6, 62, 65, 10},
    {"EDIT", "", IDC_ADD_TO, FIELD, 74, 62, 70, 12},
    {"STATIC", "From", IDC_ADD_FROMLABEL, DLG_LTEXT, 6, 76, 65, 10},
    {"EDIT", "", IDC_ADD_FROM, FIELD, 74, 76, 70, 12},
    {"STATIC", "Subject", IDC_ADD_SUBJLABEL, DLG_LTEXT, 6, 90, 65, 10},
    {"EDIT", "", IDC_ADD_SUBJECT, FIELD, 74, 90, 150, 12},
    // In the order they stand on the screen, which is the Tab order.
    {"BUTTON", "External Volume", IDC_ADD_EXTERNAL, DLG_CHECKBOX, 30, 106, 92, 12},
    {"BUTTON", "Delete Add File", IDC_ADD_DELETE, DLG_CHECKBOX, 30, 118, 70, 10},
    {"BUTTON", "OK", IDC_AFFIRM, DLG_DEFPUSHBUTTON, 234, 86, 30, 15},
    {"BUTTON", "Cancel", IDC_CANCELBTN, DLG_PUSHBUTTON, 234, 110, 30, 15},
};

// The box must hold every control: the lowest, Delete Add File, ends at 118 + 10 = 128 of 132. The
// control count follows the array, so a new row needs no change here.
const DLGTEMPLATE addDialog = {
    "ADD",       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 3, 18, 275, 132, nullptr, 0, nullptr,
    addControls, (int)(sizeof addControls / sizeof addControls[0])};

}  // namespace

void RegisterCaptureDialogs()
{
    // The template and its controls have static storage, so the pointer handed over stays valid
    // until the program ends.
    RegisterDialogTemplate(&addDialog);
}
