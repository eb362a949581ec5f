// Owner-drawn list boxes: each line is drawn as in any list box, into an
// image of its own, and the box's owner then draws over that image through
// a DC (WM_DRAWITEM) before it is shown: marks inverted over words, say.
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

COLORREF ColourRef(const QColor& colour)
{
    return RGB(colour.red(), colour.green(), colour.blue());
}

class OwnerDrawnLines : public QStyledItemDelegate {
public:
    OwnerDrawnLines(HWND control, QObject* parent) : QStyledItemDelegate(parent), control_(control)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Window* control = LookupWindow(control_);
        if (!control || option.rect.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage line((option.rect.size() * ratio), QImage::Format_RGB32);
        line.setDevicePixelRatio(ratio);
        QStyleOptionViewItem here = option;
        here.rect.moveTo(0, 0);
        // Drawn as GetTextExtent measures, character by character, so that
        // what the owner measures of a line is where the line shows it.
        here.font.setKerning(false);
        {
            QPainter linePainter(&line);
            linePainter.fillRect(here.rect, option.palette.base());
            QStyledItemDelegate::paint(&linePainter, here, index);
        }
        DRAWITEMSTRUCT item = Item(control, here, index);
        item.hDC = GdiCreateImageDC(&line);
        if (item.hDC) {
            bool selected = (item.itemState & ODS_SELECTED) != 0;
            SetTextColor(item.hDC, ColourRef(option.palette.color(selected ? QPalette::HighlightedText
                                                                             : QPalette::Text)));
            SetBkColor(item.hDC, ColourRef(option.palette.color(selected ? QPalette::Highlight : QPalette::Base)));
            control->ownerDrawing = true;
            SendMessage(control->parent, WM_DRAWITEM, static_cast<WPARAM>(control->id),
                        reinterpret_cast<LPARAM>(&item));
            if (Window* still = LookupWindow(control_)) still->ownerDrawing = false;
            GdiDeleteImageDC(item.hDC);
        }
        painter->drawImage(option.rect.topLeft(), line);
    }

private:
    // The line, its state, and where the view puts its text.
    DRAWITEMSTRUCT Item(const Window* control, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem shown = option;
        initStyleOption(&shown, index);
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : nullptr;
        QRect text = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &shown, view) : shown.rect;
        int margin = style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1 : 0;
        text.adjust(margin, 0, -margin, 0);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_LISTBOX;
        item.CtlID = static_cast<UINT>(control->id);
        item.itemID = static_cast<UINT>(index.row());
        item.itemAction = ODA_DRAWENTIRE;
        if (option.state & QStyle::State_Selected) item.itemState |= ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus) item.itemState |= ODS_FOCUS;
        item.hwndItem = control->hwnd;
        item.rcItem = RECT{text.left(), option.rect.top(), text.right() + 1, option.rect.bottom() + 1};
        return item;
    }

    HWND control_;
};

}  // namespace

void DrawLinesForOwner(Window* control, QAbstractItemView* list)
{
    list->setItemDelegate(new OwnerDrawnLines(control->hwnd, list));
}
