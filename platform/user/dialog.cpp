// Dialogs from templates: the QDialog with its controls placed in dialog
// units, the modal loop of DialogBox, modeless dialogs, EndDialog, Enter,
// Escape and the close box, activation.
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <strings.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/user/user.h"
#include "platform/user/seams.h"
#include "platform/user/userstate.h"

namespace {

std::vector<const DLGTEMPLATE*> templates;
std::vector<HWND> modalStack;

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
    int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    *baseX = std::max(1, (letters + 26) / 52);
    *baseY = std::max(1, metrics.height());
}

// The host's controls keep wider margins than the original platform's, so
// a template's text may need more room than its units give: the dialog then
// grows across as a whole, so every text shows whole in the one font.
const double kMostGrowth = 1.5;

void PlaceDialog(Window* d, double unitX, double unitY)
{
    const DLGTEMPLATE* dialogTemplate = d->dialogTemplate;
    d->widget->setFixedSize(static_cast<int>(dialogTemplate->cx * unitX),
                            static_cast<int>(dialogTemplate->cy * unitY));
    for (size_t i = 0; i < d->controls.size() && i < static_cast<size_t>(dialogTemplate->count); i++)
        if (Window* control = LookupWindow(d->controls[i]))
            PlaceControl(control, dialogTemplate->controls[i], unitX, unitY);
}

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
    if (needed > d->widget->width()) d->widget->setFixedWidth(needed);
}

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
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - widget->width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - widget->height())));
    }
    widget->move(at);
}

// A mnemonic of a static text moves the focus to the control after it.
void LinkMnemonics(Window* dialog)
{
    for (size_t i = 0; i < dialog->controls.size(); i++) {
        Window* text = LookupWindow(dialog->controls[i]);
        if (!text || text->control != CK_TEXT || (text->controlStyle & SS_NOPREFIX)) continue;
        for (size_t k = i + 1; k < dialog->controls.size(); k++) {
            Window* next = LookupWindow(dialog->controls[k]);
            if (next && TakesFocus(next)) {
                static_cast<QLabel*>(text->widget.data())->setBuddy(next->widget);
                std::string label = text->title;
                ControlMessage(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(label.c_str()));
                break;
            }
        }
    }
}

HWND FirstTabStop(Window* dialog)
{
    for (HWND c : dialog->controls) {
        Window* control = LookupWindow(c);
        if (control && TakesFocus(control) && (control->controlStyle & WS_TABSTOP)) return c;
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
    LinkMnemonics(d);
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
    if (focusFirst && first && !d->ended) SetFocus(first);
    return hwnd;
}

void ActivateAfter(HWND owner)
{
    if (!modalStack.empty()) {
        Window* outer = LookupWindow(modalStack.back());
        if (!outer) return;
        if (outer->widget) outer->widget->activateWindow();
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

void SendActivate(Window* dialog, bool active)
{
    if (dialog->active == active) return;
    dialog->active = active;
    SendMessage(dialog->hwnd, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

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

void EndDialog(HWND hwnd, int result)
{
    Window* d = LookupWindow(hwnd);
    if (!d || d->kind != WK_DIALOG) return;
    d->ended = true;
    d->result = result;
    if (d->widget) d->widget->hide();
    if (d->loop) d->loop->exit(0);
}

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
