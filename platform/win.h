// Types, handles and constants of the Windows services the program calls.
// Our own definitions, with the numeric values the program relies on.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint16_t UINT;  // 16 bits, as on the original platform
typedef int32_t LONG;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

// WPARAM is 16 bits; LPARAM and LRESULT are pointer-sized.
typedef uint16_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

// Handles are opaque 32-bit values, 0 meaning none; each kind has its own table.
typedef uint32_t HANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HMENU;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HFONT;
typedef HANDLE HBRUSH;
typedef HANDLE HPEN;
typedef HANDLE HCURSOR;
typedef HANDLE HICON;
typedef HANDLE HDROP;
typedef HANDLE HHOOK;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))

// Movable memory flags
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040

// Message box styles and answers
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define IDOK 1
#define IDCANCEL 2

// Host paths: rooms that hold a path are sized for the host.
#define HOST_PATH_ROOM 4096

// ---- GDI
// Colours, fonts, text metrics, stock objects, device capabilities and the
// printing escapes.
typedef DWORD COLORREF;
#ifndef RGB
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)((BYTE)(g))) << 8) | (((DWORD)((BYTE)(b))) << 16)))
#endif
#define GetRValue(c) ((BYTE)((c)&0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

#define LF_FACESIZE 32

// The logical font as the original platform laid it out: 50 bytes.
typedef struct tagLOGFONT {
    int16_t lfHeight;  // > 0: cell height, < 0: character height, 0: default
    int16_t lfWidth;   // average character width, 0: from the height
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;  // FW_NORMAL 400, FW_BOLD 700
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
} LOGFONT;
static_assert(sizeof(LOGFONT) == 50, "LOGFONT keeps the original's 50 bytes");

typedef struct tagTEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;  // TMPF_FIXED_PITCH set means a variable pitch
    BYTE tmCharSet;
    int16_t tmOverhang;
    int16_t tmDigitizedAspectX;
    int16_t tmDigitizedAspectY;
} TEXTMETRIC;

#define FW_NORMAL 400
#define FW_BOLD 700

#define ANSI_CHARSET 0
#define FIXED_PITCH 0x01
#define VARIABLE_PITCH 0x02
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define TMPF_FIXED_PITCH 0x01

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16

// GetDeviceCaps indexes
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// Printing escapes; each answers a value above 0 on success.
#define NEWFRAME 1
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define SP_ERROR (-1)
#define SP_APPABORT (-2)

// Device-independent bitmaps: a header, then (for fewer than 16 bits a
// pixel) a colour table. 24-bit pixels are blue, green, red bytes; each row
// is padded to a multiple of 4 bytes. A positive height lists the rows
// bottom up, a negative one top down.
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;  // sizeof(BITMAPINFOHEADER)
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;  // 1
    WORD biBitCount;
    DWORD biCompression;  // BI_RGB
    DWORD biSizeImage;    // may be 0 for BI_RGB
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER keeps the original's 40 bytes");

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

#define BI_RGB 0L
#define DIB_RGB_COLORS 0
#define SRCCOPY 0x00CC0020L
// The bytes of one row of a DIB `width` pixels wide at `bits` a pixel.
#define DIB_ROW_BYTES(width, bits) ((((DWORD)(width) * (bits) + 31) / 32) * 4)

// The abort procedure a printer DC calls while a page is spooled: answers
// TRUE to go on, FALSE to abandon the job.
typedef BOOL (*ABORTPROCFN)(HDC dc, int code);

// ---- USER and SHELL
// Points and rectangles, messages, window and control styles, scroll bar
// codes, keys, cursors, menus, hooks, dialogs and the help commands, with the
// numbers of the original platform (a Windows 3.1 program's 16-bit values).
typedef WORD ATOM;

typedef struct tagPOINT {
    int x;
    int y;
} POINT;

typedef struct tagRECT {
    int left;
    int top;
    int right;
    int bottom;
} RECT;

// WM_DRAWITEM: the DC draws into the line's pixels, with the system font
// selected and the colours of the line (white text on the highlight for a
// selected line); rcItem is where the line's text begins and ends, from
// left to right, and its height.
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;  // ODT_LISTBOX
    UINT CtlID;
    UINT itemID;  // the line
    UINT itemAction;  // ODA_DRAWENTIRE
    UINT itemState;   // ODS_SELECTED, ODS_FOCUS
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    DWORD itemData;
} DRAWITEMSTRUCT;
#define ODT_LISTBOX 2
#define ODA_DRAWENTIRE 0x0001
#define ODS_SELECTED 0x0001
#define ODS_FOCUS 0x0010

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;   // the background was erased for this paint
    RECT rcPaint;  // the part of the client area to paint
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT;

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A dialog procedure answers TRUE for a message it handled.
typedef BOOL (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A message filter hook: code MSGF_DIALOGBOX and the MSG* in lParam.
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
// Any procedure, as procedure instances carry them; cast back to its own kind.
typedef void (*FARPROC)();

typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS;

typedef struct tagCREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
} CREATESTRUCT;

// A resource named by number instead of by text.
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKEPOINT(l)                                 \
    POINT                                            \
    {                                                \
        (int)(short)LOWORD(l), (int)(short)HIWORD(l) \
    }

// Window messages
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETTEXT 0x000C
// WM_SETFONT: handles are wider than WPARAM on this port, so the font's
// handle travels in lParam; wParam is the redraw flag.
#define WM_SETFONT 0x0030
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SETCURSOR 0x0020
// To the owner of an owner-drawn control: lParam is a DRAWITEMSTRUCT*.
#define WM_DRAWITEM 0x002B
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113  // wParam: the timer's ID
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
// The wheel: WPARAM is 16 bits here, so the signed distance (WHEEL_DELTA per
// notch, positive away from the user) is the whole wParam; lParam holds the
// client point as for the mouse messages. WM_MOUSEHWHEEL is a sideways wheel
// (positive to the right). The keys held are asked of GetKeyState.
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
#define WHEEL_DELTA 120
#define WM_DROPFILES 0x0233
#define WM_USER 0x0400

// WM_ACTIVATE states
#define WA_INACTIVE 0
#define WA_ACTIVE 1

// WM_SIZE kinds
#define SIZE_RESTORED 0
#define SIZE_MAXIMIZED 2

// Mouse key states in the wParam of mouse messages
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// Hit-test codes in the low word of WM_SETCURSOR's lParam
#define HTCLIENT 1

// System commands
#define SC_CLOSE 0xF060

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define CW_USEDEFAULT ((int)0x8000)

// Class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

// Dialog styles
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L

// Static control styles
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_NOPREFIX 0x00000080L

// Button styles and notifications
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BN_CLICKED 0

// Edit styles and notifications
#define ES_LEFT 0x00000000L
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_PASSWORD 0x00000020L
#define ES_AUTOHSCROLL 0x00000080L
#define ES_READONLY 0x00000800L
// An edit field's notification: the user changed its text.
#define EN_CHANGE 0x0300

// List box styles and notifications
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
// Each line is drawn as in any list box, then its owner gets WM_DRAWITEM to
// draw over it (the box keeps the lines' texts: LBS_HASSTRINGS).
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_HASSTRINGS 0x0040L
#define LBS_EXTENDEDSEL 0x0800L
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

// Control messages. Each control class numbers its own from WM_USER, so the
// same number means one thing to a button and another to a list box.
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTYLE (WM_USER + 4)
#define BST_UNCHECKED 0
#define BST_CHECKED 1

#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)  // lParam: MAKELONG(start, end); 0 to 32767 selects all
#define EM_LIMITTEXT (WM_USER + 21)  // wParam: the most bytes (as the field gives them back), 0 none

#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETSEL (WM_USER + 6)
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETSEL (WM_USER + 8)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)  // lParam: room for LB_GETTEXTLEN + 1 bytes
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_SELECTSTRING (WM_USER + 13)
#define LB_GETTOPINDEX (WM_USER + 15)
#define LB_FINDSTRING (WM_USER + 16)
#define LB_GETSELCOUNT (WM_USER + 17)
#define LB_GETSELITEMS (WM_USER + 18)  // wParam: room, lParam: int array; ascending
#define LB_SETTOPINDEX (WM_USER + 24)
#define LB_SETCARETINDEX (WM_USER + 31)  // the caret to a line; no line picked or dropped
#define LB_ERR (-1)

// Scroll bars: which bar, and the codes of WM_VSCROLL and WM_HSCROLL
// (wParam the code, the low word of lParam the thumb position).
#ifndef SB_HORZ
#define SB_HORZ 0
#define SB_VERT 1
#endif
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

// Virtual keys
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F12 0x7B
// The + and - keys of the main keyboard (= and - without Shift).
#define VK_OEM_PLUS 0xBB
#define VK_OEM_MINUS 0xBD
// '0' to '9' and 'A' to 'Z' are their own virtual keys.

// Show states
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// PeekMessage
#define PM_REMOVE 0x0001

// Message box buttons and answers beyond OK and Cancel
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Cursors and icons of the system
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)

// Class words
#define GCW_HBRBACKGROUND (-10)
#define GCW_HCURSOR (-12)
#define GCW_HICON (-14)
#define GCW_STYLE (-26)

// Menus
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_STRING 0x0000
#define MF_POPUP 0x0010

// Hooks
#define WH_MSGFILTER (-1)
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1

// Directory listings (DlgDirList)
#define DDL_HIDDEN 0x0002
#define DDL_DIRECTORY 0x0010
#define DDL_DRIVES 0x4000
#define DDL_EXCLUSIVE 0x8000

// WinHelp commands
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
