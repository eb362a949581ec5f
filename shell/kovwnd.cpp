// The main window procedure: one line per message, each handed to the piece
// of the shell that owns it.
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "search/searchdlg.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"

LRESULT KOVWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: DragAcceptFiles(window, TRUE); return 0;
    case WM_DESTROY:
        DragAcceptFiles(window, FALSE);
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: PaintIndexView(window); return 0;
    case WM_VSCROLL: ScrollIndexVertically(window, wParam, LOWORD(lParam)); return 0;
    case WM_HSCROLL: ScrollIndexHorizontally(window, wParam); return 0;
    case WM_LBUTTONDOWN: SelectIndexRow(window, MAKEPOINT(lParam).y); return 0;
    case WM_LBUTTONDBLCLK: IndexDoubleClickCommand(); return 0;
    case WM_ACTIVATE: MainWindowActivated(wParam); return 0;
    case WM_COMMAND:
        if (helpState.helpMode) return ContextHelp(window, wParam, lParam);
        return RunMainCommand(window, wParam, lParam);
    case WM_DROPFILES: DropCommand((HDROP)wParam); return 0;
    case WM_KEYDOWN: return MainWindowKey(window, wParam, lParam);
    case WM_MOUSEWHEEL: WheelIndexView(window, (short)wParam, false); return 0;
    case WM_MOUSEHWHEEL: WheelIndexView(window, (short)wParam, true); return 0;
    case WM_SETCURSOR: return HelpSetCursor(window, wParam, lParam);
    case WM_INITMENU: HelpInitMenu(); return 1;
    case HelpRequestMessage: HelpRequest(wParam); return 0;
    case FolderChangedMessage: FolderChangeNoticed(lParam); return 0;
    case WM_TIMER: FollowTimer(wParam); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}
