// The progress dialog of printing: modeless and shown at once, so it carries
// WS_VISIBLE. Positions and sizes are in dialog units; the print operation
// sets the caption and both texts.
#include "platform/user/dlgtemplate.h"
#include "resources/KOV.h"
#include "resources/resources.h"

namespace {

#define COUNT(a) (int)(sizeof a / sizeof a[0])

const DLGCONTROL printControls[] = {
    {"STATIC", "Text", IDC_PRINT_PRINTER, DLG_CTEXT, 5, 5, 155, 10},
    {"STATIC", "Text", IDC_PRINT_PAGE, DLG_CTEXT, 5, 15, 155, 10},
    {"BUTTON", "Cancel", IDC_CANCELBTN, DLG_DEFPUSHBUTTON, 65, 30, 35, 15},
};

const DLGTEMPLATE printDialog = {"PRINT",
                                 WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                 24,
                                 30,
                                 165,
                                 50,
                                 nullptr,
                                 0,
                                 nullptr,
                                 printControls,
                                 COUNT(printControls)};

}  // namespace

void RegisterPrintDialogs()
{
    RegisterDialogTemplate(&printDialog);
}
