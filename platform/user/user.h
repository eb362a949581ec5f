// USER services: windows, messages, dialogs, controls, message boxes, cursors.
// The program's folders call these; two backends provide them: the Qt one
// (platform_user) for the desktop program and the console one
// (platform_console) for `kov` and for tests of logic without windows.
#pragma once

#include "platform/win.h"

// A modal box with the text. A null caption shows "Error". The console
// backend prints the text on standard error and answers IDOK.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
HWND GetFocus();
void SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);

// ---- The program's entry --------------------------------------------------
// Defined by the program; platform_main calls it with the folder path (or an
// empty text) and the show state. prev is nonzero when another Quorvane of
// the same user is running.
int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int show);

// ---- Window classes and windows -------------------------------------------
// Answers 0 for a missing name or procedure or a name already registered.
// The class styles honoured are CS_DBLCLKS, CS_HREDRAW and CS_VREDRAW.
ATOM RegisterClass(const WNDCLASS* windowClass);
// An overlapped main window (WS_OVERLAPPEDWINDOW, WS_VSCROLL, WS_HSCROLL);
// CW_USEDEFAULT leaves position and size to the layer. The menu is the one
// given, else the class menu. With WS_CHILD the window is a painted child of
// `parent` (a dialog or a main window) at x, y in its client area, with no
// menu: it paints, scrolls and takes keys as a main window's client area
// does, Tab moves on from it, and it goes when its parent goes. Its `menu`
// is then its ID, by which GetDlgItem finds it in a dialog. WM_CREATE is sent before this returns; 0 when
// the class is unknown or WM_CREATE answers -1.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY, destroys the window and the dialogs it owns; FALSE for a
// window that is not (or no longer) there.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// Answers TRUE when the window was visible before.
BOOL ShowWindow(HWND window, int show);
// Sends WM_PAINT at once when part of the client area waits to be painted.
void UpdateWindow(HWND window);
void SetWindowText(HWND window, LPCSTR text);
// Copies at most room - 1 characters and terminates; answers how many.
int GetWindowText(HWND window, LPSTR buffer, int room);
int GetWindowTextLength(HWND window);
// Closing (WM_SYSCOMMAND SC_CLOSE, WM_CLOSE) destroys the window;
// WM_SETCURSOR over the client area sets the class cursor; WM_PAINT
// validates.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The owner of a dialog, the dialog of a control, 0 for a main window.
HWND GetParent(HWND window);
// Answers TRUE when the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL IsWindowVisible(HWND window);
// The previous focus window, 0 when none.
HWND SetFocus(HWND window);
// The client area: left and top 0, right and bottom its width and height.
void GetClientRect(HWND window, RECT* rect);
// Moves a control or a child window to x, y of its parent's client area
// and makes it width by height pixels (a child window then gets WM_SIZE);
// a main window or a dialog to x, y of the screen. FALSE for no window.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
WORD GetClassWord(HWND window, int index);
WORD SetClassWord(HWND window, int index, WORD value);

// ---- Messages -------------------------------------------------------------
// Runs the event loop until a posted message waits and takes it; FALSE for
// WM_QUIT. Posted messages to windows are also delivered while a modal
// dialog runs its own loop.
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
// Processes the pending events once; with PM_REMOVE takes a posted message.
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
// Calls the window's procedure (or the control's own handling) at once.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread may post (a worker telling the window its result is ready);
// the message is delivered on the window's thread.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Timers ---------------------------------------------------------------
// Posts WM_TIMER with `id` in wParam to `window` every `elapse` milliseconds
// until KillTimer; a second SetTimer of the same window and ID starts its
// wait again. There is no timer procedure: the window gets the message.
// Answers id, 0 when there is no such window (or no message loop: the
// console backend).
UINT SetTimer(HWND window, UINT id, UINT elapse);
// FALSE when the window has no such timer.
BOOL KillTimer(HWND window, UINT id);

// ---- File change notifications ----------------------------------------------
// Watches the file `path` for other programs' changes: whenever it is
// written, or its name comes to stand for another file (one renamed over it,
// or made anew after a removal), `message` is posted to `window`, with the
// watch's handle in lParam. The watch keeps following the name, whatever
// file it stands for. Changes that come together are posted once. Answers
// the watch's handle, 0 when it cannot be watched (the console backend
// watches nothing).
HANDLE ChangeNotifyRegister(HWND window, UINT message, LPCSTR path);
// Ends the watch; FALSE when there is none of that handle.
BOOL ChangeNotifyDeregister(HANDLE watch);

// ---- Painting -------------------------------------------------------------
// Each main window keeps a backing image that the screen shows. BeginPaint
// and GetDC hand out DCs that draw into it, so a selection bar can be
// inverted outside WM_PAINT; BeginPaint first fills what waits to be erased
// with the class background. A dialog's or a control's DC measures text in
// the system font and draws nowhere. A null rect means the whole client area.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
void ValidateRect(HWND window, const RECT* rect);

// ---- Scroll bars ----------------------------------------------------------
// A range whose ends are equal (0 to 0) hides the bar. The bar moves only
// where SetScrollPos puts it; a user's action arrives as WM_VSCROLL or
// WM_HSCROLL with its SB_ code.
int GetScrollPos(HWND window, int bar);
// Measures of the system: SM_CXVSCROLL, the width of a vertical scroll bar.
#define SM_CXVSCROLL 2
int GetSystemMetrics(int index);
void GetScrollRange(HWND window, int bar, int* minPos, int* maxPos);

// ---- Mouse, keys, cursors, icons ------------------------------------------
// Negative while the key is down.
int GetKeyState(int virtualKey);
// IDC_ARROW, IDC_WAIT and IDC_IBEAM with instance 0, or a cursor resource
// by name (case-insensitive); 0 when there is none.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// Answers the cursor it replaces.
HCURSOR SetCursor(HCURSOR cursor);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);

// ---- Resources ------------------------------------------------------------
// Copies at most room - 1 characters of string resource id; answers how many,
// 0 when there is no such string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int room);
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);

// ---- Menus ----------------------------------------------------------------
HMENU GetMenu(HWND window);
// The window's system menu; its SC_CLOSE item can be greyed.
HMENU GetSystemMenu(HWND window, BOOL revert);
// MF_BYCOMMAND or MF_BYPOSITION with MF_ENABLED, MF_GRAYED or MF_DISABLED;
// answers the item's previous state, -1 when there is no such item.
int EnableMenuItem(HMENU menu, UINT item, UINT enable);
void DrawMenuBar(HWND window);

// ---- Dialogs --------------------------------------------------------------
// Templates are found by name without regard to case. DialogBox answers the
// value given to EndDialog, -1 when the template or owner is missing. A
// template with WS_THICKFRAME can be resized by the user, never below its
// own size, and maximized too with WS_MAXIMIZEBOX; its procedure gets
// WM_SIZE (SIZE_RESTORED or SIZE_MAXIMIZED, the client width and height in
// lParam) whenever its size changes, and places its controls itself.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
// A modeless dialog, shown when its template has WS_VISIBLE; 0 on failure.
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
void EndDialog(HWND dialog, int result);
// Turns the rectangle's dialog units into pixels of the dialog's client area.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// TRUE when msg is meant for the dialog or one of its controls; it is then
// handled.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
// Copies at most room - 1 characters and terminates; answers how many.
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int room);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// The procedure itself: there are no segments to bind on this platform.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);

// ---- Directory listings ---------------------------------------------------
// Lists the names in the directory of path that match its pattern (case-
// insensitive; "*" and "?"), with DDL_DIRECTORY the subdirectories as
// "[name]" (and "[..]" below the root), with DDL_DRIVES the drives of the
// drive table as "[-a-]", into list box listBox; writes the listed directory
// into static text staticPath and makes it the current directory. A path
// may begin with a drive letter of the drive table. path is rewritten to the
// bare pattern. Answers FALSE, changing neither the list nor the current
// directory, for a directory that cannot be read.
int DlgDirList(HWND dialog, LPSTR path, int listBox, int staticPath, UINT types);
// Copies the list box's selection into buffer (at most room - 1 characters):
// a directory as its name and "/", a drive as its letter and ":", a file as
// its name. Answers nonzero for a directory or a drive.
BOOL DlgDirSelect(HWND dialog, LPSTR buffer, int listBox);
BOOL DlgDirSelectEx(HWND dialog, LPSTR buffer, int room, int listBox);

// ---- Text -----------------------------------------------------------------
// The character before current in text, text itself at its start.
LPSTR AnsiPrev(LPCSTR text, LPCSTR current);

// ---- Message filter hook --------------------------------------------------
// WH_MSGFILTER: the hook sees the key-down messages of modal dialogs (code
// MSGF_DIALOGBOX) and message boxes (MSGF_MESSAGEBOX) before they do, with
// the MSG* in lParam; a nonzero answer eats the message. Answers a handle
// naming this hook in the chain, 0 on failure.
HHOOK SetWindowsHook(int kind, HOOKPROC proc);
BOOL UnhookWindowsHook(int kind, HOOKPROC proc);
// Hands the call on to the hook installed before the one *next names.
LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HHOOK* next);

// ---- Help -----------------------------------------------------------------
// HELP_INDEX shows the file from its top, HELP_CONTEXT the topic anchored
// data, HELP_QUIT closes the viewer.
BOOL WinHelp(HWND window, LPCSTR file, UINT command, DWORD data);

// ---- Dropped files (SHELL) ------------------------------------------------
// A window that accepts files gets WM_DROPFILES with an HDROP in wParam.
void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFF gives the number of files. Otherwise copies the file's full
// path, cut to room - 1 characters, and answers how many it copied; a null
// buffer answers the length of the whole path.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT room);
void DragFinish(HDROP drop);
