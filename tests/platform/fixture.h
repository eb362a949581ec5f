// What the platform tests share: test templates of every control kind, a
// test menu, and window and dialog procedures that record what they get.
#pragma once

#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/testing.h"
#include "platform/user/user.h"

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Control IDs of the test templates.
enum {
    ID_LEFT = 101,
    ID_CENTRE,
    ID_RIGHT,
    ID_FRAME,
    ID_LABEL,
    ID_EDIT,
    ID_PLAIN,
    ID_AUTO,
    ID_SORTED,
    ID_MULTI,
    ID_EXTENDED,
    ID_NESTED,
    ID_SHARED,
    ID_ICON,
    ID_OK = 9991,
    ID_CANCEL = 9992,
    CMD_NEW = 800,
    CMD_EXIT = 700,
    CMD_VIEW = 5000,
    CMD_SEARCH = 4000
};

extern std::vector<Logged> messages;
// Answers in place of the recording procedures' defaults when set; a
// negative answer lets the default run.
extern std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> reaction;

// WM_INITDIALOG answers TRUE; 9991, 9992, IDOK and IDCANCEL end the dialog
// with their ID.
BOOL RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Resets the driver and the records and registers the templates.
void StartPlatformTest();
// A shown main window of the test class ("TESTWIN", menu "TESTMENU").
HWND MakeTestWindow(UINT classStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);

std::vector<UINT> MessagesTo(HWND hwnd, const std::vector<UINT>& wanted);
std::vector<Logged> Received(HWND hwnd, UINT message);
