// The extraction's dialog templates: Extract and Mount Volume. Positions and
// sizes are in dialog units; the procedures set the captions.
#include "platform/user/dlgtemplate.h"
#include "resources/KOV.h"
#include "resources/resources.h"

namespace {

// Holds two dialogs of the extraction as constant tables: one shows a document's details and asks
// for a target file, the other asks for a drive. Each control array is counted into its template,
// and RegisterExtractDialogs hands over both. The shared style lacks WS_VISIBLE, so a modeless use
// would have to show the window itself.
#define DIALOG_STYLE (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
// Needs the array itself: given a pointer, it would divide the pointer's size and yield a wrong
// count without an error.
#define COUNT(a) (int)(sizeof a / sizeof a[0])

const DLGCONTROL extractControls[] = {
    {"STATIC", "Document ID", IDC_EX_IDLABEL, DLG_LTEXT, 10, 6, 70, 8},
    {"STATIC", "Text", IDC_EX_ID, DLG_LTEXT, 84, 6, 54, 8},
    {"STATIC", "Stored File Name", IDC_EX_NAMELABEL, DLG_LTEXT, 10, 14, 66, 8},
    {"STATIC", "Text", IDC_EX_NAME, DLG_LTEXT, 84, 14, 56, 8},
    {"STATIC", "File Size", IDC_EX_SIZELABEL, DLG_LTEXT, 10, 22, 68, 8},
    {"STATIC", "Text", IDC_EX_SIZE, DLG_LTEXT, 84, 22, 58, 8},
    {"STATIC", "Date", IDC_EX_DATELABEL, DLG_LTEXT, 10, 30, 68, 10},
    {"STATIC", "Text", IDC_EX_DATE, DLG_LTEXT, 84, 30, 62, 8},
    {"STATIC", "To", IDC_EX_TOLABEL, DLG_LTEXT, 10, 38, 68, 8},
    {"STATIC", "Text", IDC_EX_TO, DLG_LTEXT, 84, 38, 86, 8},
    {"STATIC", "From", IDC_EX_FROMLABEL, DLG_LTEXT, 10, 46, 68, 8},
    {"STATIC", "Text", IDC_EX_FROM, DLG_LTEXT, 84, 46, 78, 8},
    {"STATIC", "Subject", IDC_EX_SUBJLABEL, DLG_LTEXT, 10, 54, 68, 8},
    {"STATIC", "Text", IDC_EX_SUBJECT, DLG_LTEXT, 84, 54, 134, 8},
    {"STATIC", "Extract to File Name", IDC_EX_TARGETLABEL, DLG_LTEXT, 10, 66, 72, 8},
    // Host paths are longer than the field is wide.
    {"EDIT", "", IDC_EX_TARGET, DLG_EDITTEXT | ES_AUTOHSCROLL, 84, 64, 94, 12},
    {"BUTTON", "OK", IDC_AFFIRM, DLG_DEFPUSHBUTTON, 190, 62, 32, 16},
    {"BUTTON", "Cancel", IDC_CANCELBTN, DLG_PUSHBUTTON, 190, 84, 32, 16},
    {"BUTTON", "Launch to Application", IDC_EX_LAUNCH, DLG_CHECKBOX, 20, 82, 85, 10},
    {"BUTTON", "Delete if NOT Modified", IDC_EX_NOTMODIFIED, DLG_CHECKBOX, 20, 92, 85, 10},
};

// The count follows the array, 20 entries now, so a control added above needs no change here.
const DLGTEMPLATE extractDialog = {
    "EXTRACT", DIALOG_STYLE, 3, 11, 230, 108, nullptr, 0, nullptr, extractControls, COUNT(extractControls)};

// The label is right-aligned and ends at 5 + 95 = 100, so its text sits 5 units before the drive
// field at 105. That field has no ES_AUTOHSCROLL: a standard edit control then takes only what
// fits its 15 units.
const DLGCONTROL mountControls[] = {
    {"STATIC", "Text", IDC_MV_VOLUME, DLG_CTEXT, 5, 5, 190, 10},
    {"STATIC", "Mount Volume in Drive", IDC_MV_LABEL, DLG_RTEXT, 5, 17, 95, 10},
    {"EDIT", "", IDC_MV_DRIVE, DLG_EDITTEXT, 105, 15, 15, 12},
    {"BUTTON", "OK", IDC_AFFIRM, DLG_DEFPUSHBUTTON, 65, 30, 30, 15},
    {"BUTTON", "CANCEL", IDC_CANCELBTN, DLG_PUSHBUTTON, 105, 30, 30, 15},
};

const DLGTEMPLATE mountDialog = {"MV",          DIALOG_STYLE,        20, 28, 200, 50, nullptr, 0, nullptr,
                                 mountControls, COUNT(mountControls)};

}  // namespace

void RegisterExtractDialogs()
{
    // The platform gets addresses, which stay valid because both templates live as long as the
    // program.
    RegisterDialogTemplate(&extractDialog);
    RegisterDialogTemplate(&mountDialog);
}
