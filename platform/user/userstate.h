// What the files of the USER backend share: the window table, the widgets
// behind main windows, dialogs and controls, and the routines one piece of
// the backend calls in another. Nothing outside platform/user includes it.
#pragma once

#include "platform/gdi/qtext.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRadioButton>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/user/dlgtemplate.h"
#include "platform/win.h"

class QEventLoop;
class QMimeData;
class QMenuBar;
struct AccessibleTableSource;
class ListLines;

enum WindowKind { WK_MAIN = 1, WK_DIALOG, WK_CONTROL };

enum ControlKind {
    CK_TEXT = 1,  // static text, left, centred or right
    CK_ICON,
    CK_FRAME,  // static rectangles and frames
    CK_GROUPBOX,
    CK_PUSHBUTTON,
    CK_CHECKBOX,  // plain or automatic check boxes and radio buttons
    CK_EDIT,
    CK_LISTBOX
};

struct WindowClassRec {
    std::string name;
    WNDCLASS wc;
    std::string menuName;
};

// One of a main window's own scroll bars. pos is where the program put the
// thumb; the QScrollBar only shows it.
struct ScrollBarState {
    QScrollBar* bar = nullptr;
    int minPos = 0;
    int maxPos = 100;
    int pos = 0;
    bool dragging = false;
    bool setting = false;  // the layer itself is moving the QScrollBar
};

struct Window {
    HWND hwnd = 0;
    WindowKind kind = WK_MAIN;
    QPointer<QWidget> widget;  // the main window, the dialog or the control
    bool disabled = false;
    bool destroying = false;
    std::string title;

    // Main windows
    WindowClassRec* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    QWidget* client = nullptr;
    QMenuBar* menuBar = nullptr;
    QImage backing;
    // DCs that draw into the backing image (BeginPaint, GetDC): while any is
    // alive the image is not replaced, and a resize waits for the last one.
    int imageDCs = 0;
    QRegion invalid;
    bool erasePending = false;
    ScrollBarState vbar, hbar;
    HMENU menu = 0;
    HMENU sysMenu = 0;
    bool acceptFiles = false;
    bool closeGrayed = false;
    // What screen readers are told the client area holds (accessible.cpp).
    const AccessibleTableSource* accessibleTable = nullptr;
    bool accessibleImage = false;  // or a picture, named as the program says

    // Dialogs
    DLGPROC dlgProc = nullptr;
    const DLGTEMPLATE* dialogTemplate = nullptr;
    HWND owner = 0;
    bool modal = false;
    bool ended = false;
    int result = 0;
    QEventLoop* loop = nullptr;
    int defaultId = IDOK;
    bool active = false;
    std::vector<HWND> controls;  // in template order
    double unitX = 0, unitY = 0; // pixels of a dialog unit across and down
    QImage scratch;              // what GetDC draws into for dialogs and controls

    // Controls
    ControlKind control = CK_TEXT;
    int id = 0;
    DWORD controlStyle = 0;
    HWND parent = 0;
    bool programmatic = false;  // the layer is changing a list box's selection
    bool ownerDrawing = false;  // its owner draws over one of its lines now
};

// A static text's words as it shows them: with `mnemonic`, "&" stays the
// mark of its access key; without, it is dropped ("&&" is an ampersand).
QString ShownLabel(const QString& text, bool mnemonic);
// Puts a list box's pending lines into its widget.
void FlushListBox(Window* control);
// A list box's lines (listlines.h), pending ones counted once FlushListBox
// has put them in; NULL for any other control.
ListLines* ListLinesOf(Window* control);
// The lines of an owner-drawn list box (LBS_OWNERDRAWFIXED) go to its owner
// to be drawn over (ownerdraw.cpp).
void DrawLinesForOwner(Window* control, QAbstractItemView* list);

// ---- The window table (window.cpp) -----------------------------------------
Window* NewWindow(WindowKind kind);
Window* LookupWindow(HWND hwnd);
// The window a widget belongs to (a control, a dialog or a main window), 0
// for none.
HWND WindowOfWidget(const QObject* widget);
void TagWidget(QWidget* widget, HWND hwnd);
// Forgets the window and its controls and lets its widget go.
void DropWindow(Window* w);
std::vector<HWND> LiveWindows();
// Makes the application's event filter and the posted-message pump.
void EnsureUserStarted();
void NoteFocus(HWND hwnd);
// Lays a main window's menu, client area and scroll bars out anew at once
// and fits the backing image to the client area.
void RelayoutMainWindow(Window* w);
// Raises and activates a window that is being shown.
void BringToFront(QWidget* widget);

// ---- Messages (message.cpp) ------------------------------------------------
// Delivers to the window's procedure, a dialog's procedure or a control.
LRESULT DeliverMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
void WakePostedMessages();
void DeliverPostedMessages();

// ---- Painting (paint.cpp) --------------------------------------------------
// Keeps the backing image the size of the client area; a change of size
// invalidates as the class styles say.
void FitBackingImage(Window* w);
// Sends WM_PAINT when part of the client area waits to be painted.
void PaintIfNeeded(Window* w);
void ShowBackingImage(Window* w, QWidget* client);

// ---- Scroll bars (scrollbar.cpp) -------------------------------------------
void AttachScrollBar(Window* w, int bar, QScrollBar* scrollBar);
// A user's action on a bar, as the Qt bar reports it.
void ScrollBarAction(Window* w, int bar, int action);
void ScrollBarReleased(Window* w, int bar);

// ---- Input (input.cpp) -----------------------------------------------------
int VirtualKeyOf(int qtKey);
int QtKeyOf(int virtualKey);
void NoteModifiers(Qt::KeyboardModifiers modifiers);
WPARAM MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// Installed on the application: the message filter hook, Enter and Escape in
// dialogs, WM_SETCURSOR over dialogs.
bool FilterApplicationEvent(QObject* target, QEvent* event);

// ---- Dropped files (drop.cpp) --------------------------------------------
bool AcceptsDrop(Window* w, const QMimeData* data);
// Hands the local files of a drop to the window as WM_DROPFILES (posted).
void DropFiles(Window* w, const QMimeData* data);

// ---- Texts (ansitext.cpp) --------------------------------------------------
// The program's texts are bytes, shown by the text layer's one decoding
// (TextFromBytes, platform/gdi/qtext.h).
// What a control gives back: its original bytes while it still shows them
// or a start of them (a name that is not UTF-8 opens by its own bytes, a
// field cut to its limit keeps them), else UTF-8.
QByteArray BytesFromText(const QString& shown, const std::string& original);
// Copies at most room - 1 bytes, never half a UTF-8 character, and
// terminates; answers how many bytes it copied.
int CopyTextOut(const QByteArray& text, char* buffer, int room);
// EM_LIMITTEXT (editlimit.cpp): the field takes at most `limit` bytes as
// it gives them back, never half a character; 0 lifts the limit.
class QLineEdit;
void LimitEditBytes(Window* control, QLineEdit* edit, int limit);

// ---- Hook (hook.cpp) -------------------------------------------------------
// Calls the newest message filter hook; nonzero means it ate the message.
LRESULT CallMessageFilter(int code, MSG* msg);

// ---- Menus (menu.cpp) ------------------------------------------------------
void AttachMenu(Window* w, HMENU menu);
void DropMenusOf(Window* w);
// The action behind a command of the window's menu, and the pop-up it sits
// in (null for an item of the bar itself).
bool FindMenuCommand(Window* w, int id, QAction** action, QWidget** popup);

// ---- Cursors and icons (resource.cpp) --------------------------------------
HCURSOR ArrowCursor();
HCURSOR CurrentCursor();
void ResetCursor();
QPixmap IconPixmap(HICON icon);

// ---- Dialogs (dialog.cpp) --------------------------------------------------
// The modal dialogs running, innermost last.
const std::vector<HWND>& ModalDialogs();
// Every registered dialog template, in the order of registration.
const std::vector<const DLGTEMPLATE*>& RegisteredDialogTemplates();
// Enter and Escape as the dialog manager takes them.
void DialogKey(Window* dialog, int virtualKey);
// The dialog's accessible description follows its texts that label nothing.
void UpdateDialogDescription(Window* dialog);
void SendActivate(Window* dialog, bool active);
// Widens the dialog to show its whole caption.
void FitDialogCaption(Window* dialog);

// ---- Controls (controls.cpp) -----------------------------------------------
// Makes the control in the dialog's font; PlaceControl puts it where its
// template says, in units of unitX and unitY pixels.
Window* MakeControl(Window* dialog, const DLGCONTROL& control, const QFont& font);
void PlaceControl(Window* control, const DLGCONTROL& templ, double unitX, double unitY);
// The pixels by which the control's own text is wider than the room its
// widget gives it (negative when it fits): labels, buttons, check boxes and
// group boxes.
int TextOverrun(const Window* control);
LRESULT ControlMessage(Window* control, UINT message, WPARAM wParam, LPARAM lParam);
bool TakesFocus(const Window* control);
// The control is in the Tab order.
bool IsTabStop(const Window* control);
// The control that WM_COMMAND and GetDlgItem mean by id: of several that share
// it, the one that sends commands.
Window* DialogItem(Window* dialog, int id);

// ---- What goes with a window ------------------------------------------------
void KillTimersOf(HWND window);        // timer.cpp
void EndNotificationsOf(HWND window);  // changenotify.cpp

// ---- Resetting between tests ----------------------------------------------
void ClearPostedMessages();  // message.cpp
void DropAllHooks();         // hook.cpp
void DropAllDrops();         // drop.cpp
void DropAllClasses();       // window.cpp

// The frame of dialogs and message boxes: a title and a close box, never a
// minimize button (a dialog the user can resize may add a maximize one).
Qt::WindowFlags DialogWindowFlags(bool title, bool closeBox);
// A window manager may offer to minimize a window all the same: a dialog or
// message box so minimized comes straight back, since its owner waits on it.
void KeepFromMinimizing(QWidget* window);
// The box itself, as MessageBox shows it when no test takes it over.
int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

// Check boxes and radio buttons that a click does not mark: the dialog
// procedure sets every mark itself.
template <class Button>
class PlainButton : public Button {
public:
    using Button::Button;

protected:
    void nextCheckState() override {}
};
