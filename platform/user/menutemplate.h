// Menu templates as the resources describe them: the items of the menu bar,
// each either a pop-up menu with items of its own or a plain command on the
// bar itself. Texts carry their "&" mnemonics.
#pragma once

#include "platform/win.h"

// flags: MF_STRING (a command), MF_SEPARATOR, MF_POPUP (popup and
// popupCount give its items), with MF_GRAYED or MF_CHECKED where an item
// starts so. id is the command sent in WM_COMMAND's wParam.
struct MENUTEMPLATEITEM {
    UINT flags;
    int id;
    const char* text;
    const MENUTEMPLATEITEM* popup;
    int popupCount;
};

struct MENUTEMPLATE {
    const char* name;
    const MENUTEMPLATEITEM* items;
    int count;
};

// Used in place, not copied; found by LoadMenu and by a class's menu name
// without regard to case.
void RegisterMenuTemplate(const MENUTEMPLATE* menu);
