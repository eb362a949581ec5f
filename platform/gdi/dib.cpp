// Bitmaps and filled rectangles: device-independent bitmaps drawn into a DC,
// and rectangles filled or framed with a brush.
#include <QImage>
#include <QPainter>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// The DIB's rows as an image seen the right way up, its pixels not copied
// for a top-down DIB. Null for a bitmap this layer does not draw.
QImage DibImage(const void* bits, const BITMAPINFO* info)
{
    if (!bits || !info) return QImage();
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // A height of INT32_MIN is refused because the negation below would overflow on it.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 24 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN)
        return QImage();
    int width = header.biWidth;
    int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // DIB rows are padded to a multiple of four bytes, so a row 5 pixels wide takes 16 bytes, not
    // 15, and the stride has to be passed. The image only borrows bits, which must stay valid
    // while it is in use.
    QImage rows(static_cast<const uchar*>(bits), width, height, static_cast<qsizetype>(DIB_ROW_BYTES(width, 24)),
                QImage::Format_BGR888);
    // A positive height lists the bottom row first, so the rows are flipped into a new image.
    return header.biHeight < 0 ? rows : rows.mirrored(false, true);
}

QPainter* ImagePainter(HDC dc)
{
    DeviceContext* found = GdiFindDC(dc);
    return found ? GdiPainterOf(found) : nullptr;
}

// RECT leaves out its right and bottom edges, while QRect's corner points are inside it: left 10
// and right 20 give columns 10 to 19, width 10. Equal edges give an empty QRect.
QRect AreaOf(const RECT* rect)
{
    return QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
}

}  // namespace

int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    if (usage != DIB_RGB_COLORS || rop != SRCCOPY || width <= 0 || height <= 0 || srcWidth <= 0 ||
        srcHeight <= 0)
        return 0;
    QImage image = DibImage(bits, info);
    QRect source(xSrc, ySrc, srcWidth, srcHeight);
    if (image.isNull() || xSrc < 0 || ySrc < 0 || !image.rect().contains(source)) return 0;
    // Fetched only after the bitmap and rectangles have passed, since asking a printer DC for its
    // painter can begin a page.
    QPainter* painter = ImagePainter(dc);
    if (!painter) return 0;
    QRect target(x, y, width, height);
    bool scaled = target.size() != source.size();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    painter->drawImage(target, image, source);
    // DCs of the same image share one painter, so the hint must not linger for later drawing.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    return srcHeight;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    QPainter* painter = ImagePainter(dc);
    if (!painter || !rect) return FALSE;
    QRect area = AreaOf(rect);
    if (!area.isEmpty()) painter->fillRect(area, GdiBrushColor(brush));
    return TRUE;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    QPainter* painter = ImagePainter(dc);
    if (!painter || !rect) return FALSE;
    QRect area = AreaOf(rect);
    if (area.isEmpty()) return TRUE;
    QColor colour = GdiBrushColor(brush);
    painter->fillRect(QRect(area.left(), area.top(), area.width(), 1), colour);
    // QRect's bottom and right are the last row and column inside the area, so the outline stays
    // within the rectangle.
    painter->fillRect(QRect(area.left(), area.bottom(), area.width(), 1), colour);
    painter->fillRect(QRect(area.left(), area.top(), 1, area.height()), colour);
    painter->fillRect(QRect(area.right(), area.top(), 1, area.height()), colour);
    return TRUE;
}
