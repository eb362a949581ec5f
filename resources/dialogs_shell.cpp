// The shell's dialog templates: Settings and the About box. Positions and
// sizes are in dialog units; the procedures set the captions.
#include "platform/user/dlgtemplate.h"
#include "resources/KOV.h"
#include "resources/resources.h"

namespace {

// Defines a dialog of check boxes in framed groups and a small information box, both as constant
// data. The control arrays are tied to their templates by address and element count, and
// RegisterShellDialogs passes both templates to the platform. Nothing here reads or stores a
// setting; the tables fix only text, number, kind and place.
#define DIALOG_STYLE (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)

// Positions are relative to the dialog, not to the group boxes, so moving a frame means moving its
// title and check boxes too. Three frames have an empty caption and a separate static title 2
// units below their top edge. The first frame spans 9 to 94 and its seven boxes step by 10 from
// 21, so the last ends at 91. An eighth would end at 101, outside the frame and over "Delete Added
// File" at 99.
const DLGCONTROL settingsControls[] = {
    {"BUTTON", "", IDC_SET_COLFRAME, DLG_GROUPBOX, 6, 9, 68, 85},
    {"STATIC", "Open Folder View", IDC_SET_COLTITLE, DLG_CTEXT, 10, 11, 62, 10},
    {"BUTTON", "Document ID", IDC_SET_ID, DLG_CHECKBOX, 10, 21, 60, 10},
    {"BUTTON", "Filename", IDC_SET_NAME, DLG_CHECKBOX, 10, 31, 53, 10},
    {"BUTTON", "File Size", IDC_SET_SIZE, DLG_CHECKBOX, 10, 41, 56, 10},
    {"BUTTON", "Date", IDC_SET_DATE, DLG_CHECKBOX, 10, 51, 25, 10},
    {"BUTTON", "To", IDC_SET_TO, DLG_CHECKBOX, 10, 61, 25, 10},
    {"BUTTON", "From", IDC_SET_FROM, DLG_CHECKBOX, 10, 71, 25, 10},
    {"BUTTON", "Subject", IDC_SET_SUBJECT, DLG_CHECKBOX, 10, 81, 50, 10},
    {"BUTTON", "Delete Added File", IDC_SET_DELETEADDED, DLG_CHECKBOX, 8, 99, 70, 10},
    {"BUTTON", "", IDC_SET_EXTFRAME, DLG_GROUPBOX, 80, 9, 95, 35},
    {"STATIC", "Extract", IDC_SET_EXTTITLE, DLG_CTEXT, 86, 11, 84, 10},
    {"BUTTON", "Launch to Application", IDC_SET_LAUNCH, DLG_CHECKBOX, 84, 19, 82, 12},
    {"BUTTON", "Delete if NOT Modified", IDC_SET_NOTMODIFIED, DLG_CHECKBOX, 84, 31, 85, 10},
    {"BUTTON", "View", IDC_SET_VIEWFRAME, DLG_GROUPBOX, 80, 51, 96, 32},
    {"STATIC", "Double Click", IDC_SET_DBLTITLE, DLG_CTEXT, 102, 53, 50, 8},
    {"BUTTON", "Extract", IDC_SET_DBLEXTRACT, DLG_CHECKBOX, 84, 61, 88, 10},
    {"BUTTON", "View", IDC_SET_DBLVIEW, DLG_CHECKBOX, 84, 71, 88, 10},
    {"BUTTON", "", IDC_SET_SRCHFRAME, DLG_GROUPBOX, 80, 91, 96, 45},
    {"STATIC", "Search", IDC_SET_SRCHTITLE, DLG_CTEXT, 82, 93, 90, 8},
    {"BUTTON", "Search Index", IDC_SET_SRCHINDEX, DLG_CHECKBOX, 84, 103, 80, 10},
    {"BUTTON", "Search Document Text", IDC_SET_SRCHTEXT, DLG_CHECKBOX, 84, 113, 85, 10},
    {"BUTTON", "Match Upper/Lower Case", IDC_SET_MATCHCASE, DLG_CHECKBOX, 84, 123, 90, 10},
    {"BUTTON", "OK", IDC_AFFIRM, DLG_DEFPUSHBUTTON, 182, 99, 30, 15},
    {"BUTTON", "Cancel", IDC_CANCELBTN, DLG_PUSHBUTTON, 182, 121, 30, 15},
};

// The height of 144 leaves 8 units below the lowest controls: the Search frame and the Cancel
// button both end at 136.
const DLGTEMPLATE settingsDialog = {"SETTINGS",
                                    DIALOG_STYLE,
                                    56,
                                    26,
                                    218,
                                    144,
                                    nullptr,
                                    0,
                                    nullptr,
                                    settingsControls,
                                    sizeof settingsControls / sizeof settingsControls[0]};

// The icon control's text is a resource name. It is spelled "kovICO" here and "KOVICO" where the
// icon is registered, so the match relies on resource names ignoring case, as they do in Windows.
// The program name and the New button share number 401, so the number alone does not tell them
// apart. The "Release Notes" label is 16 units high, room for two lines of 8.
const DLGCONTROL aboutControls[] = {
    {"STATIC", "KOV.EXE", IDC_ABOUT_NAME, DLG_CTEXT, 0, 2, 169, 8},
    {"STATIC", "kovICO", IDC_ABOUT_ICON, DLG_ICON, 14, 8, 16, 17},
    {"STATIC", "Version 0.0", IDC_ABOUT_VERSION, DLG_CTEXT, 1, 43, 168, 8},
    {"BUTTON", "OK", IDC_AFFIRM, DLG_DEFPUSHBUTTON, 35, 70, 30, 15},
    {"STATIC", "Release Notes", IDC_ABOUT_NOTESLABEL, DLG_LTEXT, 95, 70, 30, 16},
    {"BUTTON", "New", IDC_ABOUT_NEW, DLG_PUSHBUTTON, 130, 70, 30, 15},
};

const DLGTEMPLATE aboutDialog = {"ABOUTBOX",
                                 DIALOG_STYLE,
                                 23,
                                 31,
                                 190,
                                 90,
                                 nullptr,
                                 0,
                                 nullptr,
                                 aboutControls,
                                 sizeof aboutControls / sizeof aboutControls[0]};

}  // namespace

void RegisterShellDialogs()
{
    // Settings and About are registered independently; neither template refers to the other.
    RegisterDialogTemplate(&settingsDialog);
    RegisterDialogTemplate(&aboutDialog);
}
