// EM_LIMITTEXT on an edit field: the limit counts the bytes the field gives
// back (GetWindowText: its own bytes while it shows them, else UTF-8), so that
// a field never shows a character the room it is read into will not hold.
#include <QLineEdit>
#include <QValidator>

#include "platform/user/userstate.h"

namespace {

// The bytes of the field's text as GetWindowText would give them.
int BytesOf(HWND hwnd, const QString& text)
{
    Window* control = LookupWindow(hwnd);
    return static_cast<int>(BytesFromText(text, control ? control->title : std::string()).size());
}

// The code point that ends before `pos`: one or two UTF-16 units.
int UnitsBefore(const QString& text, int pos)
{
    return pos >= 2 && text[pos - 1].isLowSurrogate() && text[pos - 2].isHighSurrogate() ? 2 : 1;
}

// A text over the limit loses whole characters: first those before the
// cursor, which an edit has just put there (a typed character is refused, a
// paste cut as a limit in characters would cut it), then those at its end
// (a text set with WM_SETTEXT).
class ByteLimit : public QValidator {
public:
    ByteLimit(HWND hwnd, int limit, QObject* parent) : QValidator(parent), hwnd_(hwnd), limit_(limit) {}

    State validate(QString& input, int& pos) const override
    {
        while (pos > 0 && BytesOf(hwnd_, input) > limit_) {
            int units = UnitsBefore(input, pos);
            input.remove(pos - units, units);
            pos -= units;
        }
        while (!input.isEmpty() && BytesOf(hwnd_, input) > limit_) {
            int units = UnitsBefore(input, static_cast<int>(input.size()));
            input.chop(units);
        }
        if (pos > input.size()) pos = static_cast<int>(input.size());
        return Acceptable;
    }

private:
    HWND hwnd_;
    int limit_;
};

}  // namespace

void LimitEditBytes(Window* control, QLineEdit* edit, int limit)
{
    const QValidator* old = edit->validator();
    edit->setValidator(limit > 0 ? new ByteLimit(control->hwnd, limit, edit) : nullptr);
    delete old;
    // The text there already is held to the new limit.
    if (limit > 0) edit->setText(edit->text());
}
