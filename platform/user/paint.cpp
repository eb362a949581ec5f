// Painting: each main window's backing image, the update region, WM_PAINT,
// and the DCs that draw into the image.
#include <QPainter>

#include <map>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

// Which window each DC from GetDC draws for, so ReleaseDC can show it.
std::map<HDC, HWND> windowDCs;

// White stands in where the window has no class or the class has no background brush.
QColor Background(const Window* w)
{
    if (w->cls && w->cls->wc.hbrBackground) return GdiBrushColor(w->cls->wc.hbrBackground);
    return QColor(255, 255, 255);
}

// Measured from the image, not the widget: the two can differ while a DC holds the image at its
// old size.
QRect ClientRect(const Window* w)
{
    return QRect(QPoint(0, 0), w->backing.size());
}

// A RECT excludes its right and bottom edges, while a QRect built from corners includes them. Left
// 10 and right 20 become columns 10 to 19, ten wide.
QRect FromRect(const RECT* rect)
{
    return QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
}

// The image that a DC of a dialog or a control draws into: it is measured
// with, never shown.
QImage* ScratchImage(Window* w)
{
    // A control shares the scratch image of its dialog if that still exists.
    if (w->kind == WK_CONTROL) {
        Window* dialog = LookupWindow(w->parent);
        if (dialog) w = dialog;
    }
    if (w->scratch.isNull()) {
        w->scratch = QImage(16, 16, QImage::Format_RGB32);
        w->scratch.fill(Qt::white);
    }
    return &w->scratch;
}

QImage* ScreenImage()
{
    static QImage screen(16, 16, QImage::Format_RGB32);
    return &screen;
}

}  // namespace

// Brings the image to the client's size, but not while a DC is open on it, since replacing the
// image would pull it from under the DC. ImageDCGone calls again once the last one closes.
void FitBackingImage(Window* w)
{
    if (w->kind != WK_MAIN || !w->client || w->imageDCs > 0) return;
    // At least one pixel each way, so that the image is not null.
    QSize size = w->client->size().expandedTo(QSize(1, 1));
    QSize old = w->backing.size();
    if (size == old) return;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Background(w));
    if (!w->backing.isNull()) {
        QPainter painter(&image);
        painter.drawImage(0, 0, w->backing);
    }
    w->backing = image;
    UINT styles = w->cls ? w->cls->wc.style : 0;
    bool redrawAll = old.isEmpty() || ((styles & CS_HREDRAW) && size.width() != old.width()) ||
                     ((styles & CS_VREDRAW) && size.height() != old.height());
    // Growing from 100 to 120 wide without CS_HREDRAW invalidates only the 20 new columns, plus
    // what was invalid before. Shrinking adds nothing and clips the region to the new size.
    QRegion grown = QRegion(ClientRect(w)) - QRegion(QRect(QPoint(0, 0), old));
    w->invalid = (redrawAll ? QRegion(ClientRect(w)) : (w->invalid | grown)) & QRegion(ClientRect(w));
    w->erasePending = true;
    w->client->update();
}

void PaintIfNeeded(Window* w)
{
    if (w->invalid.isEmpty()) return;
    HWND hwnd = w->hwnd;
    QRegion before = w->invalid;
    // The procedure may destroy the window, so the handle is looked up again afterwards.
    SendMessage(hwnd, WM_PAINT, 0, 0);
    // A procedure that neither painted nor validated would be asked forever.
    if (Window* still = LookupWindow(hwnd))
        if (still->invalid == before) still->invalid = QRegion();
}

void ShowBackingImage(Window* w, QWidget* client)
{
    QPainter painter(client);
    painter.drawImage(0, 0, w->backing);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    Window* w = LookupWindow(hwnd);
    if (!w || w->kind != WK_MAIN || !paint) return 0;
    // Fitting comes first, because it can enlarge the invalid region and cannot act once the DC
    // below is counted.
    FitBackingImage(w);
    QRect bounds = w->invalid.boundingRect();
    if (w->erasePending && !w->invalid.isEmpty()) {
        QPainter painter(&w->backing);
        // Clipped to the region itself, not its bounding box, so valid pixels between invalid
        // parts survive.
        painter.setClipRegion(w->invalid);
        painter.fillRect(ClientRect(w), Background(w));
    }
    *paint = PAINTSTRUCT{};
    paint->hdc = GdiCreateImageDC(&w->backing);
    if (paint->hdc) w->imageDCs++;
    // The background has been filled above, so the program is not asked to erase.
    paint->fErase = FALSE;
    paint->rcPaint =
        RECT{bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()};
    // Cleared before the program draws, so an InvalidateRect during painting is kept for the next
    // round.
    w->invalid = QRegion();
    w->erasePending = false;
    return paint->hdc;
}

// The last DC of a window's image gone: a resize that came meanwhile (a
// scroll bar shown or hidden while painting) takes effect now.
void ImageDCGone(Window* w)
{
    if (w->imageDCs > 0 && --w->imageDCs == 0) FitBackingImage(w);
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    Window* w = LookupWindow(hwnd);
    // The DC is deleted even if the window was destroyed while painting.
    if (paint && paint->hdc) {
        GdiDeleteImageDC(paint->hdc);
        if (w && w->kind == WK_MAIN) ImageDCGone(w);
    }
    if (w && w->client) w->client->update();
}

HDC GetDC(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    HDC dc;
    if (!hwnd) {
        dc = GdiCreateImageDC(ScreenImage());
    } else if (!w) {
        return 0;
    } else if (w->kind == WK_MAIN) {
        // Only DCs on a main window's image are counted, as only that image gets replaced on a
        // resize.
        FitBackingImage(w);
        dc = GdiCreateImageDC(&w->backing);
        if (dc) w->imageDCs++;
    } else {
        dc = GdiCreateImageDC(ScratchImage(w));
    }
    if (dc) windowDCs[dc] = hwnd;
    return dc;
}

// Refuses a DC that GetDC did not give for this same window, including one from BeginPaint, which
// is not in the map.
int ReleaseDC(HWND hwnd, HDC dc)
{
    auto it = windowDCs.find(dc);
    if (it == windowDCs.end() || it->second != hwnd) return 0;
    windowDCs.erase(it);
    // The DC must go before ImageDCGone, which may replace the image it draws into.
    GdiDeleteImageDC(dc);
    Window* w = LookupWindow(hwnd);
    if (w && w->kind == WK_MAIN) ImageDCGone(w);
    if (w && w->client) w->client->update();
    return 1;
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    Window* w = LookupWindow(hwnd);
    if (!w || w->kind != WK_MAIN) return;
    FitBackingImage(w);
    QRegion area = rect ? QRegion(FromRect(rect)) & QRegion(ClientRect(w)) : QRegion(ClientRect(w));
    if (area.isEmpty()) return;
    w->invalid |= area;
    // A call without erase does not cancel an erase already pending.
    if (erase) w->erasePending = true;
    if (w->client) w->client->update();
}

// Takes the area out of the update region, or all of it for a null rectangle. A pending erase
// stays set for whatever is invalidated next.
void ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = LookupWindow(hwnd);
    if (!w || w->kind != WK_MAIN) return;
    if (rect)
        w->invalid -= QRegion(FromRect(rect));
    else
        w->invalid = QRegion();
}
