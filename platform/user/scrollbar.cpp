// A main window's own scroll bars. The bar shows where the program put the
// thumb and never moves by itself: a user's action becomes WM_VSCROLL or
// WM_HSCROLL with its SB_ code, and the program answers with SetScrollPos.
// While the thumb is dragged it follows the mouse (SB_THUMBTRACK); on
// release (SB_THUMBPOSITION, SB_ENDSCROLL) it goes back to the program's
// position unless the program moved it.
#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QLayout>
#include <QGuiApplication>
#include <QMouseEvent>

#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

ScrollBarState* StateOf(Window* w, int bar)
{
    if (!w || w->kind != WK_MAIN) return nullptr;
    ScrollBarState* state = bar == SB_VERT ? &w->vbar : bar == SB_HORZ ? &w->hbar : nullptr;
    return state && state->bar ? state : nullptr;
}

void ShowProgramPosition(ScrollBarState* state)
{
    state->setting = true;
    state->bar->setRange(state->minPos, state->maxPos);
    state->bar->setSliderPosition(state->pos);
    state->bar->setValue(state->pos);
    state->setting = false;
}

void Send(Window* w, int bar, int code, int pos)
{
    SendMessage(w->hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code),
                MAKELPARAM(static_cast<WORD>(pos), 0));
}

// A click on an arrow or the page area ends with the button's release.
class ReleaseWatcher : public QObject {
public:
    ReleaseWatcher(HWND hwnd, int bar, QObject* parent) : QObject(parent), hwnd_(hwnd), bar_(bar) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Window* w = LookupWindow(hwnd_);
            ScrollBarState* state = StateOf(w, bar_);
            if (state && !state->dragging) Send(w, bar_, SB_ENDSCROLL, state->pos);
        }
        return false;
    }

private:
    HWND hwnd_;
    int bar_;
};

}  // namespace

void AttachScrollBar(Window* w, int bar, QScrollBar* scrollBar)
{
    ScrollBarState* state = bar == SB_VERT ? &w->vbar : &w->hbar;
    state->bar = scrollBar;
    scrollBar->setSingleStep(1);
    scrollBar->setPageStep(1);
    scrollBar->setTracking(true);
    ShowProgramPosition(state);
    HWND hwnd = w->hwnd;
    QObject::connect(scrollBar, &QAbstractSlider::actionTriggered, scrollBar,
                     [hwnd, bar](int action) { ScrollBarAction(LookupWindow(hwnd), bar, action); });
    QObject::connect(scrollBar, &QAbstractSlider::sliderReleased, scrollBar,
                     [hwnd, bar]() { ScrollBarReleased(LookupWindow(hwnd), bar); });
    // A jump that comes with no action ("Scroll here") is a thumb position.
    QObject::connect(scrollBar, &QAbstractSlider::valueChanged, scrollBar, [hwnd, bar](int value) {
        Window* win = LookupWindow(hwnd);
        ScrollBarState* s = StateOf(win, bar);
        if (!s || s->setting || s->dragging || value == s->pos) return;
        ShowProgramPosition(s);
        Send(win, bar, SB_THUMBPOSITION, value);
        Send(win, bar, SB_ENDSCROLL, s->pos);
    });
    scrollBar->installEventFilter(new ReleaseWatcher(hwnd, bar, scrollBar));
}

void ScrollBarAction(Window* w, int bar, int action)
{
    ScrollBarState* state = StateOf(w, bar);
    if (!state || state->setting) return;
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    if (code == SB_THUMBTRACK) {
        state->dragging = true;
        Send(w, bar, code, state->bar->sliderPosition());
        return;
    }
    // Undo the step Qt has already made: only the program moves the thumb.
    state->setting = true;
    state->bar->setSliderPosition(state->pos);
    state->setting = false;
    HWND hwnd = w->hwnd;
    Send(w, bar, code, state->pos);
    w = LookupWindow(hwnd);
    state = StateOf(w, bar);
    if (!state) return;
    // With the mouse button down the release ends the scroll; an action
    // without it (a menu's Top or Bottom) ends at once.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) Send(w, bar, SB_ENDSCROLL, state->pos);
}

void ScrollBarReleased(Window* w, int bar)
{
    ScrollBarState* state = StateOf(w, bar);
    if (!state || !state->dragging) return;
    int released = state->bar->sliderPosition();
    HWND hwnd = w->hwnd;
    Send(w, bar, SB_THUMBPOSITION, released);
    w = LookupWindow(hwnd);
    state = StateOf(w, bar);
    if (!state) return;
    state->dragging = false;
    ShowProgramPosition(state);
    Send(w, bar, SB_ENDSCROLL, state->pos);
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL)
{
    ScrollBarState* state = StateOf(LookupWindow(hwnd), bar);
    if (!state) return;
    state->minPos = minPos;
    state->maxPos = maxPos;
    if (state->pos < minPos) state->pos = minPos;
    if (state->pos > maxPos) state->pos = maxPos;
    if (!state->dragging) ShowProgramPosition(state);
    // QScrollBar stays on screen for an empty range; the original platform
    // hides the bar.
    bool hidden = minPos == maxPos;
    if (state->bar->isHidden() != hidden) {
        state->bar->setVisible(!hidden);
        RelayoutMainWindow(LookupWindow(hwnd));
        // The bar shown again draws the thumb where the program has it now,
        // whatever it showed when it was hidden.
        state = StateOf(LookupWindow(hwnd), bar);
        if (state && !hidden && !state->dragging) ShowProgramPosition(state);
    }
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL)
{
    ScrollBarState* state = StateOf(LookupWindow(hwnd), bar);
    if (!state) return 0;
    int old = state->pos;
    if (pos < state->minPos) pos = state->minPos;
    if (pos > state->maxPos) pos = state->maxPos;
    state->pos = pos;
    if (!state->dragging) ShowProgramPosition(state);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    ScrollBarState* state = StateOf(LookupWindow(hwnd), bar);
    return state ? state->pos : 0;
}

void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos)
{
    ScrollBarState* state = StateOf(LookupWindow(hwnd), bar);
    if (minPos) *minPos = state ? state->minPos : 0;
    if (maxPos) *maxPos = state ? state->maxPos : 0;
}

int GetSystemMetrics(int index)
{
    if (index == SM_CXVSCROLL && qApp) return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return 0;
}
