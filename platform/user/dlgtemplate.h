// Dialog templates as the resources describe them: the dialog's style,
// position and size in dialog units, caption, font and controls. The
// resources register theirs once at start-up; DialogBox and CreateDialog
// find them by name without regard to case ("OpenBox" is "OPENBOX").
#pragma once

#include "platform/win.h"

// One control. className is "BUTTON", "EDIT", "STATIC" or "LISTBOX"; style
// holds its kind (BS_, ES_, SS_, LBS_) and WS_TABSTOP, WS_BORDER, WS_VSCROLL,
// WS_GROUP as the resource script gives them. Every control is a visible
// child. For an SS_ICON static, text names the icon resource.
struct DLGCONTROL {
    const char* className;
    const char* text;
    int id;
    DWORD style;
    short x, y, cx, cy;
};

// style: WS_POPUP, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME, WS_VISIBLE (a
// modeless dialog is shown at once only with WS_VISIBLE). x and y place the
// dialog relative to its owner's client area. A null fontFace means the
// system font.
struct DLGTEMPLATE {
    const char* name;
    DWORD style;
    short x, y, cx, cy;
    const char* caption;
    int fontPoints;
    const char* fontFace;
    const DLGCONTROL* controls;
    int count;
};

// The styles that the resource script's control statements carry by default.
#define DLG_LTEXT (SS_LEFT | WS_GROUP)
#define DLG_CTEXT (SS_CENTER | WS_GROUP)
#define DLG_RTEXT (SS_RIGHT | WS_GROUP)
#define DLG_ICON (SS_ICON)
#define DLG_GROUPBOX (BS_GROUPBOX)
#define DLG_EDITTEXT (ES_LEFT | WS_BORDER | WS_TABSTOP)
#define DLG_PUSHBUTTON (BS_PUSHBUTTON | WS_TABSTOP)
#define DLG_DEFPUSHBUTTON (BS_DEFPUSHBUTTON | WS_TABSTOP)
#define DLG_CHECKBOX (BS_CHECKBOX | WS_TABSTOP)
#define DLG_LISTBOX (LBS_NOTIFY | WS_BORDER)

// The template is used in place, not copied: it must live as long as the
// program. A second template of the same name replaces the first.
void RegisterDialogTemplate(const DLGTEMPLATE* dialog);
const DLGTEMPLATE* FindDialogTemplate(const char* name);
