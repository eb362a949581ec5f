// Dialogs from templates: the QDialog with its controls placed in dialog
// units, the modal loop of DialogBox, modeless dialogs, EndDialog, Enter,
// Escape and the close box, activation.
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <strings.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/user/user.h"
#include "platform/user/seams.h"
#include "platform/user/userstate.h"

namespace {

// Holds pointers only, in order of registration. RegisterDialogTemplate keeps the names unique
// without regard to case, so a lookup can stop at its first match.
std::vector<const DLGTEMPLATE*> templates;
// The modal dialogs being run by DialogBoxParam, outermost first: back() is the innermost, the one
// that may be active.
std::vector<HWND> modalStack;

// Cancelling is only a request: the dialog procedure receives IDCANCEL as if the button had been
// clicked and decides whether to call EndDialog. A disabled Cancel button blocks it; a dialog
// without one still gets the command, with control handle 0.
void SendCancel(Window* dialog)
{
    Window* cancel = DialogItem(dialog, IDCANCEL);
    if (cancel && cancel->disabled) return;
    SendMessage(dialog->hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel ? cancel->hwnd : 0, BN_CLICKED));
}

class DialogWidget : public QDialog {
public:
    DialogWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), hwnd_(hwnd) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        Window* dialog = LookupWindow(hwnd_);
        if (dialog && !dialog->closeGrayed && !dialog->disabled) SendCancel(dialog);
    }
    // Enter and Escape belong to the dialog manager (the application's
    // event filter), never to QDialog's accept and reject.
    void keyPressEvent(QKeyEvent* event) override
    {
        event->ignore();
    }
    // A dialog the user can resize places its controls itself.
    void resizeEvent(QResizeEvent* event) override
    {
        QDialog::resizeEvent(event);
        Window* dialog = LookupWindow(hwnd_);
        if (!dialog || !dialog->dialogTemplate || !(dialog->dialogTemplate->style & WS_THICKFRAME)) return;
        SendMessage(hwnd_, WM_SIZE, isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(width(), height()));
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
            Window* dialog = LookupWindow(hwnd_);
            bool active = event->type() == QEvent::WindowActivate;
            // While a modal dialog runs, only the innermost one is active.
            bool innermost = modalStack.empty() || modalStack.back() == hwnd_;
            if (dialog && !dialog->ended && (!active || innermost)) SendActivate(dialog, active);
        }
        return QDialog::event(event);
    }

private:
    HWND hwnd_;
};

// A template without a face name gets the system font and its point size is not used. With a face
// name, a size of zero or less becomes 8 points.
QFont DialogFont(const DLGTEMPLATE* dialog)
{
    if (dialog->fontFace && dialog->fontFace[0]) {
        QFont font;
        font.setFamilies({QString::fromLatin1(dialog->fontFace), QStringLiteral("DejaVu Sans")});
        font.setPointSize(dialog->fontPoints > 0 ? dialog->fontPoints : 8);
        return font;
    }
    return GdiFontOf(GetStockObject(SYSTEM_FONT));
}

// The base units of the font the dialog really shows: its average
// character width, the width of the 52 letters A-Z and a-z over 52 rounded,
// as the original platform measured it, and its height.
void BaseUnits(const QWidget* dialog, int* baseX, int* baseY)
{
    QFontMetrics metrics(dialog->font());
    // Adding 26, half of 52, makes the integer division round to nearest: 380 pixels give 406 / 52
    // = 7, and 390 give 416 / 52 = 8.
    int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    *baseX = std::max(1, (letters + 26) / 52);
    *baseY = std::max(1, metrics.height());
}

// The host's controls keep wider margins than the original platform's, so
// a template's text may need more room than its units give: the dialog then
// grows across as a whole, so every text shows whole in the one font.
const double kMostGrowth = 1.5;

bool Resizable(const Window* d)
{
    return (d->dialogTemplate->style & WS_THICKFRAME) != 0;
}

// A dialog the user may resize never becomes smaller than it was made.
void SetDialogSize(Window* d, QSize size)
{
    if (Resizable(d)) {
        d->widget->setMinimumSize(size);
        d->widget->resize(size);
    } else {
        d->widget->setFixedSize(size);
    }
}

void PlaceDialog(Window* d, double unitX, double unitY)
{
    const DLGTEMPLATE* dialogTemplate = d->dialogTemplate;
    d->unitX = unitX;
    d->unitY = unitY;
    SetDialogSize(d, QSize(static_cast<int>(dialogTemplate->cx * unitX),
                           static_cast<int>(dialogTemplate->cy * unitY)));
    for (size_t i = 0; i < d->controls.size() && i < static_cast<size_t>(dialogTemplate->count); i++)
        if (Window* control = LookupWindow(d->controls[i]))
            PlaceControl(control, dialogTemplate->controls[i], unitX, unitY);
}

// Finds the widest factor that any control's text asks for, 1.0 if all fit. A control 60 pixels
// wide whose text overruns by 11 asks for (60 + 11 + 1) / 60 = 1.2. Widths must be measured after
// PlaceDialog; a control of no width is skipped, since it would be the divisor.
double Growth(Window* d)
{
    double growth = 1.0;
    for (HWND c : d->controls) {
        Window* control = LookupWindow(c);
        if (!control || !control->widget || control->widget->width() <= 0) continue;
        int over = TextOverrun(control);
        // One pixel more than the overrun: the grown units are cut to whole pixels.
        if (over > 0)
            growth = std::max(growth, double(control->widget->width() + over + 1) / control->widget->width());
    }
    return std::min(growth, kMostGrowth);
}

// The window manager's title bar holds the caption beside an icon and a
// close box: a dialog is wide enough for its whole caption.
void FitCaption(Window* d)
{
    if (!d->widget) return;
    QFontMetrics metrics(QApplication::font());
    int needed = metrics.horizontalAdvance(d->widget->windowTitle()) + 5 * metrics.height();
    if (needed > d->widget->width()) SetDialogSize(d, QSize(needed, d->widget->height()));
}

// The screen position that a template's x and y count from. A main window measures from its client
// widget, below any menu or frame; without an owner the origin is the screen's corner.
QPoint OwnerOrigin(Window* owner)
{
    if (!owner || !owner->widget) return QPoint(0, 0);
    if (owner->kind == WK_MAIN && owner->client) return owner->client->mapToGlobal(QPoint(0, 0));
    return owner->widget->mapToGlobal(QPoint(0, 0));
}

void PlaceOnScreen(QWidget* widget, QPoint at)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        // The inner min pulls the dialog back from the right edge, and the outer max is applied
        // last so that a dialog wider than the screen keeps its left edge visible. With an area
        // from 0 to 1919 and a width of 400, x = 1700 becomes 1519. The next line does the same
        // for the height.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - widget->width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - widget->height())));
    }
    widget->move(at);
}

// A control that shows its own name (a button, a check box) takes no label.
bool NamesItself(const Window* control)
{
    return control->control == CK_PUSHBUTTON || control->control == CK_CHECKBOX;
}

// A text is a label by its place: on the control's line and to its left, or
// right above it.
bool StandsBefore(const DLGCONTROL& text, const DLGCONTROL& control)
{
    bool sameLine = text.y < control.y + control.cy && control.y < text.y + text.cy;
    bool across = text.x < control.x + control.cx && control.x < text.x + text.cx;
    return (sameLine && text.x < control.x) || (across && text.y + text.cy <= control.y + 2);
}

// The control that the static text at `i` labels, or null. A text labels the
// control right after it in the template when that control has no name of its
// own and the text stands before it: the document's own values, the titles of
// group boxes and a text beside a button label nothing. A text with an access
// key ("&Files in") labels the control its key moves to, the next one that
// takes the focus, as on the original platform.
Window* LabelledControl(Window* dialog, size_t i)
{
    Window* text = LookupWindow(dialog->controls[i]);
    if (!text || text->control != CK_TEXT) return nullptr;
    if (!(text->controlStyle & SS_NOPREFIX) && text->title.find('&') != std::string::npos) {
        for (size_t k = i + 1; k < dialog->controls.size(); k++)
            if (Window* next = LookupWindow(dialog->controls[k]); next && TakesFocus(next)) return next;
        return nullptr;
    }
    size_t k = i + 1;
    if (k >= dialog->controls.size() || k >= static_cast<size_t>(dialog->dialogTemplate->count))
        return nullptr;
    Window* next = LookupWindow(dialog->controls[k]);
    if (!next || !TakesFocus(next) || NamesItself(next)) return nullptr;
    return StandsBefore(dialog->dialogTemplate->controls[i], dialog->dialogTemplate->controls[k]) ? next
                                                                                                  : nullptr;
}

bool Inside(const DLGCONTROL& inner, const DLGCONTROL& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
           inner.y + inner.cy <= outer.y + outer.cy;
}

// The group box whose frame holds the static text at `i`, or null.
Window* GroupAround(Window* dialog, size_t i)
{
    const DLGTEMPLATE* dialogTemplate = dialog->dialogTemplate;
    if (i >= static_cast<size_t>(dialogTemplate->count)) return nullptr;
    for (size_t k = 0; k < dialog->controls.size() && k < static_cast<size_t>(dialogTemplate->count); k++) {
        Window* group = LookupWindow(dialog->controls[k]);
        if (group && group->control == CK_GROUPBOX &&
            Inside(dialogTemplate->controls[i], dialogTemplate->controls[k]))
            return group;
    }
    return nullptr;
}

// Each label names its control, which its access key also reaches; a text
// inside a group box's frame is that box's title and names the group.
void LinkLabels(Window* dialog)
{
    for (size_t i = 0; i < dialog->controls.size(); i++) {
        Window* text = LookupWindow(dialog->controls[i]);
        if (!text || text->control != CK_TEXT) continue;
        if (Window* control = LabelledControl(dialog, i)) {
            static_cast<QLabel*>(text->widget.data())->setBuddy(control->widget);
            // A screen reader names an edit field by its label, but not a
            // list: the list is given the label's words.
            if (control->control == CK_LISTBOX && control->widget->accessibleName().isEmpty())
                control->widget->setAccessibleName(ShownLabel(TextFromBytes(text->title.c_str()), false));
            std::string label = text->title;
            ControlMessage(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(label.c_str()));
        } else if (Window* group = GroupAround(dialog, i); group && group->title.empty() && group->widget) {
            group->widget->setAccessibleName(TextFromBytes(text->title.c_str()));
        }
    }
}

// What a label shows, whole: a path shortened to fit is whole in its tooltip.
QString ShownText(const Window* text)
{
    auto* label = static_cast<const QLabel*>(text->widget.data());
    return label->toolTip().isEmpty() ? label->text() : label->toolTip();
}

HWND FirstTabStop(Window* dialog)
{
    for (HWND c : dialog->controls) {
        Window* control = LookupWindow(c);
        if (control && TakesFocus(control) && IsTabStop(control)) return c;
    }
    for (HWND c : dialog->controls) {
        Window* control = LookupWindow(c);
        if (control && TakesFocus(control)) return c;
    }
    return 0;
}

HWND MakeDialog(const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc, LPARAM param, bool modal)
{
    EnsureUserStarted();
    Window* ownerWindow = LookupWindow(owner);
    Window* d = NewWindow(WK_DIALOG);
    HWND hwnd = d->hwnd;
    d->dlgProc = proc;
    d->dialogTemplate = dialogTemplate;
    d->owner = ownerWindow ? owner : 0;
    d->modal = modal;
    d->title = dialogTemplate->caption ? dialogTemplate->caption : "";

    // A title and a close box only: a modal dialog that could be minimized
    // would leave its owner blocked behind nothing.
    Qt::WindowFlags flags = DialogWindowFlags((dialogTemplate->style & WS_CAPTION) == WS_CAPTION,
                                              (dialogTemplate->style & WS_SYSMENU) != 0);
    if ((dialogTemplate->style & WS_THICKFRAME) && (dialogTemplate->style & WS_MAXIMIZEBOX))
        flags |= Qt::WindowMaximizeButtonHint;
    QWidget* parent = ownerWindow && ownerWindow->widget ? ownerWindow->widget->window() : nullptr;
    DialogWidget* widget = new DialogWidget(hwnd, parent, flags);
    if (modal) KeepFromMinimizing(widget);
    d->widget = widget;
    TagWidget(widget, hwnd);
    widget->setMouseTracking(true);
    QFont font = DialogFont(dialogTemplate);
    widget->setFont(font);
    int baseX, baseY;
    BaseUnits(widget, &baseX, &baseY);
    widget->setWindowTitle(TextFromBytes(d->title.c_str()));

    for (int i = 0; i < dialogTemplate->count; i++) {
        const DLGCONTROL& control = dialogTemplate->controls[i];
        if ((control.style & 0x0F) == BS_DEFPUSHBUTTON && control.className &&
            strcasecmp(control.className, "BUTTON") == 0 && d->defaultId == IDOK)
            d->defaultId = control.id;
        Window* made = MakeControl(d, control, font);
        d = LookupWindow(hwnd);
        d->controls.push_back(made->hwnd);
    }
    LinkLabels(d);
    double unitX = baseX / 4.0, unitY = baseY / 8.0;
    PlaceDialog(d, unitX, unitY);
    double growth = Growth(d);
    if (growth > 1.0) PlaceDialog(d, unitX * growth, unitY);
    PlaceOnScreen(widget, OwnerOrigin(ownerWindow) + QPoint(static_cast<int>(dialogTemplate->x * unitX),
                                                            static_cast<int>(dialogTemplate->y * unitY)));

    HWND first = FirstTabStop(d);
    BOOL focusFirst = static_cast<BOOL>(SendMessage(hwnd, WM_INITDIALOG, static_cast<WPARAM>(first), param));
    d = LookupWindow(hwnd);
    if (!d) return 0;
    FitCaption(d);
    UpdateDialogDescription(d);
    if (focusFirst && first && !d->ended) SetFocus(first);
    return hwnd;
}

// Chooses who becomes active once a modal dialog is gone: the next dialog on modalStack if there
// is one, otherwise the owner. The finished dialog must already be off the stack, or it would be
// picked itself.
void ActivateAfter(HWND owner)
{
    if (!modalStack.empty()) {
        Window* outer = LookupWindow(modalStack.back());
        if (!outer) return;
        if (outer->widget) outer->widget->activateWindow();
        // Qt remembers which control of the outer dialog had the focus; NoteFocus brings the
        // platform's own record back in line with it.
        if (outer->widget && outer->widget->focusWidget())
            if (HWND focus = WindowOfWidget(outer->widget->focusWidget())) NoteFocus(focus);
        SendActivate(outer, true);
        return;
    }
    Window* w = LookupWindow(owner);
    if (w && w->widget) w->widget->activateWindow();
}

}  // namespace

void RegisterDialogTemplate(const DLGTEMPLATE* dialog)
{
    if (!dialog || !dialog->name) return;
    for (auto& existing : templates)
        if (strcasecmp(existing->name, dialog->name) == 0) {
            existing = dialog;
            return;
        }
    templates.push_back(dialog);
}

const DLGTEMPLATE* FindDialogTemplate(const char* name)
{
    // An integer resource id is a number in a pointer's place and must not reach strcasecmp.
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    for (const DLGTEMPLATE* dialog : templates)
        if (strcasecmp(dialog->name, name) == 0) return dialog;
    return nullptr;
}

const std::vector<const DLGTEMPLATE*>& RegisteredDialogTemplates()
{
    return templates;
}

const std::vector<HWND>& ModalDialogs()
{
    return modalStack;
}

void FitDialogCaption(Window* dialog)
{
    FitCaption(dialog);
}

// The texts that label nothing and title no group (a document's values, a
// note) describe the dialog, line by line as the template places them, so a
// screen reader reads them when the dialog opens.
void UpdateDialogDescription(Window* dialog)
{
    if (!dialog || dialog->kind != WK_DIALOG || !dialog->widget || !dialog->dialogTemplate) return;
    QString description;
    const DLGCONTROL* last = nullptr;
    for (size_t i = 0; i < dialog->controls.size() && i < static_cast<size_t>(dialog->dialogTemplate->count);
         i++) {
        Window* text = LookupWindow(dialog->controls[i]);
        if (!text || text->control != CK_TEXT || !text->widget) continue;
        if (static_cast<QLabel*>(text->widget.data())->buddy() || GroupAround(dialog, i)) continue;
        QString shown = ShownText(text).simplified();
        if (shown.isEmpty()) continue;
        const DLGCONTROL& place = dialog->dialogTemplate->controls[i];
        if (!description.isEmpty())
            description += last && place.y < last->y + last->cy && last->y < place.y + place.cy
                               ? QStringLiteral(" ")
                               : QStringLiteral(", ");
        description += shown;
        last = &place;
    }
    if (dialog->widget->accessibleDescription() != description)
        dialog->widget->setAccessibleDescription(description);
}

// Qt's window events and the explicit calls of the modal code both arrive here; comparing with the
// stored state sends WM_ACTIVATE once per change. The state is set before the message, so a nested
// call from the procedure sees the new value. The dialog may be gone on return.
void SendActivate(Window* dialog, bool active)
{
    if (dialog->active == active) return;
    dialog->active = active;
    SendMessage(dialog->hwnd, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

// Any key other than VK_ESCAPE is treated as Enter, so callers must filter the keys first.
void DialogKey(Window* dialog, int virtualKey)
{
    if (virtualKey == VK_ESCAPE) {
        SendCancel(dialog);
        return;
    }
    // Enter presses the push button that has the focus, else the default.
    Window* focus = LookupWindow(GetFocus());
    Window* button =
        focus && focus->kind == WK_CONTROL && focus->parent == dialog->hwnd && focus->control == CK_PUSHBUTTON
            ? focus
            : DialogItem(dialog, dialog->defaultId);
    if (button && button->disabled) return;
    // Without a matching button the command is still sent, with the default id and control handle
    // 0, so a dialog without a default button can react to Enter.
    int id = button ? button->id : dialog->defaultId;
    SendMessage(dialog->hwnd, WM_COMMAND, static_cast<WPARAM>(id),
                MAKELPARAM(button ? button->hwnd : 0, BN_CLICKED));
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam)
{
    const DLGTEMPLATE* dialogTemplate = FindDialogTemplate(templateName);
    if (!dialogTemplate || !qApp || (owner && !LookupWindow(owner))) return -1;
    HWND hwnd = MakeDialog(dialogTemplate, owner, proc, initParam, true);
    Window* d = LookupWindow(hwnd);
    if (!d) return -1;
    if (!d->ended) {
        if (!modalStack.empty())
            if (Window* outer = LookupWindow(modalStack.back())) SendActivate(outer, false);
        QEventLoop loop;
        d->loop = &loop;
        modalStack.push_back(hwnd);
        QWidget* widget = d->widget;
        widget->setWindowModality(Qt::ApplicationModal);
        widget->show();
        BringToFront(widget);
        SendActivate(d, true);
        d = LookupWindow(hwnd);
        if (d && !d->ended && userSeams.dialogShown) userSeams.dialogShown(d);
        d = LookupWindow(hwnd);
        if (d && !d->ended) loop.exec(QEventLoop::DialogExec);
        modalStack.erase(std::remove(modalStack.begin(), modalStack.end(), hwnd), modalStack.end());
        d = LookupWindow(hwnd);
        if (d) d->loop = nullptr;
    }
    if (!d) {
        ActivateAfter(owner);
        return -1;
    }
    int result = d->result;
    if (d->widget) d->widget->hide();
    SendActivate(d, false);
    DestroyWindow(hwnd);
    ActivateAfter(owner);
    return result;
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return CreateDialogParam(instance, templateName, owner, proc, 0);
}

// Returns without waiting for the dialog to finish. Without WS_VISIBLE it stays hidden until the
// program shows it, and 0 is returned if the dialog did not survive its creation or activation.
HWND CreateDialogParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam)
{
    const DLGTEMPLATE* dialogTemplate = FindDialogTemplate(templateName);
    if (!dialogTemplate || !qApp || (owner && !LookupWindow(owner))) return 0;
    HWND hwnd = MakeDialog(dialogTemplate, owner, proc, initParam, false);
    Window* d = LookupWindow(hwnd);
    if (!d) return 0;
    if ((dialogTemplate->style & WS_VISIBLE) && !d->ended) {
        d->widget->show();
        BringToFront(d->widget);
        SendActivate(d, true);
    }
    return LookupWindow(hwnd) ? hwnd : 0;
}

// Marks and hides the dialog but does not destroy it, so the calling procedure can go on using its
// handle. For a modal dialog DialogBoxParam destroys it after the loop returns; a modeless one
// remains until DestroyWindow is called.
void EndDialog(HWND hwnd, int result)
{
    Window* d = LookupWindow(hwnd);
    if (!d || d->kind != WK_DIALOG) return;
    d->ended = true;
    d->result = result;
    if (d->widget) d->widget->hide();
    if (d->loop) d->loop->exit(0);
}

BOOL MapDialogRect(HWND hwnd, RECT* rect)
{
    Window* d = LookupWindow(hwnd);
    if (!d || d->kind != WK_DIALOG || !rect) return FALSE;
    rect->left = static_cast<int>(rect->left * d->unitX);
    rect->right = static_cast<int>(rect->right * d->unitX);
    rect->top = static_cast<int>(rect->top * d->unitY);
    rect->bottom = static_cast<int>(rect->bottom * d->unitY);
    return TRUE;
}

// TRUE means the message was for the dialog or one of its direct controls and has been dispatched
// here, so the caller's message loop must not dispatch it again.
BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    Window* d = LookupWindow(dialog);
    if (!d || d->kind != WK_DIALOG || !msg) return FALSE;
    Window* target = LookupWindow(msg->hwnd);
    bool ours = msg->hwnd == dialog || (target && target->kind == WK_CONTROL && target->parent == dialog);
    if (!ours) return FALSE;
    DispatchMessage(msg);
    return TRUE;
}
