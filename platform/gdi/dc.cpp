// Device contexts: the DC table, window (image) DCs, selecting objects,
// text output and measuring, colours and inverted rectangles.
#include <QGlyphRun>
#include <QImage>

#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/qtext.h"
#include "platform/kernel/text.h"

namespace {

// Keeps each DC under an integer handle and turns calls on that handle into QPainter work on an
// image or a printer. Selecting an object or setting a colour changes only the DeviceContext; the
// painter's pen and font catch up in TextOut, through PrepareText. DCs on one image share a
// GdiSurface, so whatever one call leaves in the painter is seen by the others. TextOut and
// GetTextExtent both take widths from TextWidth, so the filled background is as wide as the
// measured text. Deleting the last DC of an image ends its painter.
std::unordered_map<HDC, std::unique_ptr<DeviceContext>> contexts;
// 0 is the failure answer, so GdiAddDC skips it, along with handles still in the table.
HDC nextContext = 1;
// Weak, so that the map keeps no painter running: only the DCs own the surface.
std::unordered_map<QImage*, std::weak_ptr<GdiSurface>> imageSurfaces;

// Kept between calls so that drawing a line allocates nothing once warm.
QList<quint32> glyphBuffer;
QList<QPointF> positionBuffer;

// Keeps selectedCount in step with the slots. Handle 0 empties a slot, and selecting the same
// object again leaves its count as it was.
void Select(HGDIOBJ* slot, HGDIOBJ object)
{
    if (GdiObject* old = GdiFindObject(*slot)) old->selectedCount--;
    if (GdiObject* now = GdiFindObject(object)) now->selectedCount++;
    *slot = object;
}

// Brings the painter's pen and font to the DC's text colour and font.
void PrepareText(DeviceContext* dc)
{
    GdiSurface* surface = dc->surface.get();
    if (surface->colour != dc->textColour) {
        surface->painter.setPen(dc->textColour);
        surface->colour = dc->textColour;
    }
    // A fixed-pitch font never reaches the painter, because DrawFixed passes its raw font with the
    // glyphs.
    if (!dc->fontData->fixedPitch && surface->font != dc->fontData) {
        surface->painter.setFont(dc->fontData->font);
        surface->font = dc->fontData;
    }
}

// The image's painter, shared with the other DCs that draw on it.
std::shared_ptr<GdiSurface> ImageSurface(QImage* image)
{
    auto it = imageSurfaces.find(image);
    if (it != imageSurfaces.end())
        if (std::shared_ptr<GdiSurface> shared = it->second.lock()) return shared;
    auto surface = std::make_shared<GdiSurface>();
    if (!surface->painter.begin(image)) return nullptr;
    GdiPainterStarted(surface.get());
    imageSurfaces[image] = surface;
    return surface;
}

bool PlainAscii(LPCSTR text, int count)
{
    for (int i = 0; i < count; i++)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

// Width in whole pixels, by one of three routes: cells times advance for fixed pitch, Qt's measure
// of the whole string for proportional text with non-ASCII bytes, and a sum of cached advances for
// plain ASCII.
int TextWidth(const GdiFontData* font, LPCSTR text, int count)
{
    bool ascii = PlainAscii(text, count);
    if (font->fixedPitch)
        return (ascii ? count : static_cast<int>(TextCharCount(text, static_cast<size_t>(count)))) *
               font->aveCharWidth;
    if (!ascii) return qRound(QFontMetricsF(font->font).horizontalAdvance(TextFromBytes(text, count)));
    if (!font->advancesMade) {
        QFontMetricsF metrics(font->font);
        // 128 entries are enough, since only plain ASCII text reads this table.
        for (int b = 0; b < 128; b++)
            font->advances[b] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(b)));
        font->advancesMade = true;
    }
    qreal width = 0;
    for (int i = 0; i < count; i++) width += font->advances[static_cast<unsigned char>(text[i])];
    // Rounded once, after the sum: three advances of 5.4 give 16.2 and so 16, where rounding each
    // would give 15.
    return qRound(width);
}

// A fixed-pitch text, one cell per character: ASCII from the font's table,
// any other character through the font's own lookup.
void DrawFixed(QPainter* painter, const GdiFontData* font, int x, int baseline, LPCSTR text, int count)
{
    glyphBuffer.resize(0);
    positionBuffer.resize(0);
    qreal advance = font->aveCharWidth;
    size_t left = static_cast<size_t>(count);
    // i counts bytes and cell counts characters. With an advance of 8, an ASCII letter, a two-byte
    // character and another letter land at 0, 8 and 16.
    for (int i = 0, cell = 0; i < count; cell++) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        quint32 glyph;
        if (b < 0x80) {
            glyph = font->glyphs[b];
            i++;
        } else {
            size_t length = 1;
            uint32_t code = TextCharAt(text + i, left - static_cast<size_t>(i), &length);
            char32_t wide = code;
            QString one = QString::fromUcs4(&wide, 1);
            // Room for two, as a character beyond 16 bits is a surrogate pair in the QString. The
            // zeros make a failed lookup draw glyph 0.
            quint32 found[2] = {0, 0};
            int n = 2;
            font->raw.glyphIndexesForChars(one.constData(), one.size(), found, &n);
            glyph = found[0];
            i += static_cast<int>(length);
        }
        glyphBuffer.append(glyph);
        positionBuffer.append(QPointF(cell * advance, 0));
    }
    QGlyphRun run;
    run.setRawFont(font->raw);
    run.setGlyphIndexes(glyphBuffer);
    run.setPositions(positionBuffer);
    painter->drawGlyphRun(QPointF(x, baseline), run);
}

}  // namespace

// Takes ownership and fills in the defaults. ownFont, when set, must already be a live font
// object, since its data is read here.
HDC GdiAddDC(std::unique_ptr<DeviceContext> dc)
{
    dc->textColour = QColor(0, 0, 0);
    dc->backColour = QColor(255, 255, 255);
    Select(&dc->brush, GetStockObject(WHITE_BRUSH));
    Select(&dc->pen, GetStockObject(BLACK_PEN));
    HFONT font = dc->ownFont ? dc->ownFont : GetStockObject(SYSTEM_FONT);
    Select(&dc->font, font);
    dc->fontData = GdiFindObject(font)->font;
    while (nextContext == 0 || contexts.count(nextContext)) nextContext++;
    HDC handle = nextContext++;
    contexts.emplace(handle, std::move(dc));
    return handle;
}

// The pointer stays good until DeleteDC, even when other DCs are added, because the table holds
// each context by unique_ptr.
DeviceContext* GdiFindDC(HDC dc)
{
    auto it = contexts.find(dc);
    return it == contexts.end() ? nullptr : it->second.get();
}

void GdiPainterStarted(GdiSurface* surface)
{
    // Null and an invalid colour match no real font or text colour, so the next PrepareText sets
    // whatever it needs afresh.
    surface->font = nullptr;
    surface->colour = QColor();
}

QPainter* GdiPainterOf(DeviceContext* dc)
{
    if (dc->kind == DC_PRINTER) return GdiPrinterPainter(dc);
    return &dc->surface->painter;
}

HDC GdiCreateImageDC(QImage* image)
{
    if (!image || image->isNull()) return 0;
    // make_unique zeroes the handles, so the first Select on each slot finds no old object to
    // release.
    auto dc = std::make_unique<DeviceContext>();
    dc->kind = DC_IMAGE;
    dc->image = image;
    dc->surface = ImageSurface(image);
    if (!dc->surface) return 0;
    return GdiAddDC(std::move(dc));
}

void GdiDeleteImageDC(HDC dc)
{
    DeviceContext* found = GdiFindDC(dc);
    if (found && found->kind == DC_IMAGE) DeleteDC(dc);
}

BOOL DeleteDC(HDC dc)
{
    DeviceContext* found = GdiFindDC(dc);
    if (!found) return FALSE;
    if (found->kind == DC_PRINTER) GdiClosePrinter(found);
    // The last DC of an image ends its painter.
    if (found->kind == DC_IMAGE && found->surface.use_count() == 1) imageSurfaces.erase(found->image);
    found->surface.reset();
    // Deselect before deleting ownFont: DeleteObject refuses an object that is still selected.
    Select(&found->font, 0);
    Select(&found->brush, 0);
    Select(&found->pen, 0);
    if (found->ownFont) DeleteObject(found->ownFont);
    contexts.erase(dc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* found = GdiFindDC(dc);
    GdiObject* selected = GdiFindObject(object);
    if (!found || !selected) return 0;
    HGDIOBJ previous = 0;
    switch (selected->kind) {
    case GDI_FONT:
        previous = found->font;
        Select(&found->font, object);
        // fontData must change together with the font handle, as measuring and drawing read only
        // fontData.
        found->fontData = selected->font;
        break;
    case GDI_BRUSH:
        previous = found->brush;
        Select(&found->brush, object);
        break;
    case GDI_PEN:
        previous = found->pen;
        Select(&found->pen, object);
        break;
    }
    return previous;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics)
{
    DeviceContext* found = GdiFindDC(dc);
    if (!found || !metrics) return FALSE;
    const GdiFontData* font = found->fontData.get();
    int dpi = found->kind == DC_PRINTER ? GdiPrinterCaps(found, LOGPIXELSY) : 96;
    *metrics = TEXTMETRIC{};
    metrics->tmHeight = static_cast<int16_t>(font->height);
    metrics->tmAscent = static_cast<int16_t>(font->ascent);
    metrics->tmDescent = static_cast<int16_t>(font->descent);
    metrics->tmInternalLeading = static_cast<int16_t>(font->internalLeading);
    metrics->tmExternalLeading = static_cast<int16_t>(font->externalLeading);
    metrics->tmAveCharWidth = static_cast<int16_t>(font->aveCharWidth);
    metrics->tmMaxCharWidth = static_cast<int16_t>(font->maxCharWidth);
    metrics->tmWeight = static_cast<int16_t>(font->font.weight());
    metrics->tmItalic = font->font.italic() ? 1 : 0;
    metrics->tmFirstChar = 32;
    metrics->tmLastChar = 255;
    metrics->tmDefaultChar = '?';
    metrics->tmBreakChar = ' ';
    // In Windows the TMPF_FIXED_PITCH bit means the opposite of its name: it is set for
    // variable-pitch fonts.
    metrics->tmPitchAndFamily = font->fixedPitch ? FF_MODERN : (TMPF_FIXED_PITCH | FF_SWISS);
    metrics->tmCharSet = ANSI_CHARSET;
    metrics->tmOverhang = 0;
    metrics->tmDigitizedAspectX = static_cast<int16_t>(dpi);
    metrics->tmDigitizedAspectY = static_cast<int16_t>(dpi);
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count)
{
    DeviceContext* found = GdiFindDC(dc);
    if (!found || count < 0 || (count > 0 && !text)) return FALSE;
    // Answered before GdiPainterOf, so empty text does not begin a printer page.
    if (count == 0) return TRUE;
    QPainter* painter = GdiPainterOf(found);
    if (!painter) return FALSE;
    const GdiFontData* font = found->fontData.get();
    // Must follow GdiPainterOf, which may start the painter and so clear what the surface
    // remembers.
    PrepareText(found);
    painter->fillRect(QRect(x, y, TextWidth(font, text, count), font->height), found->backColour);
    if (font->fixedPitch)
        DrawFixed(painter, font, x, y + font->ascent, text, count);
    else
        painter->drawText(QPoint(x, y + font->ascent), TextFromBytes(text, count));
    return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count)
{
    DeviceContext* found = GdiFindDC(dc);
    if (!found || count <= 0 || !text) return 0;
    int width = TextWidth(found->fontData.get(), text, count);
    // The width has only the low word: 70000 would otherwise wrap to 4464.
    if (width > 0xFFFF) width = 0xFFFF;
    return MAKELONG(width, found->fontData->height);
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    DeviceContext* found = GdiFindDC(dc);
    // 0 is also the value of black, so this answer alone does not tell a failure.
    if (!found) return 0;
    COLORREF previous = GdiColourRef(found->textColour);
    found->textColour = GdiColour(colour);
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    DeviceContext* found = GdiFindDC(dc);
    if (!found) return 0;
    COLORREF previous = GdiColourRef(found->backColour);
    found->backColour = GdiColour(colour);
    return previous;
}

void InvertRect(HDC dc, const RECT* rect)
{
    DeviceContext* found = GdiFindDC(dc);
    if (!found || !rect || found->kind != DC_IMAGE) return;
    // RECT excludes its right and bottom edges while QRect's corners are inclusive: left 2 and
    // right 5 cover columns 2 to 4.
    QRect area(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    if (area.isEmpty()) return;
    QPainter& painter = found->surface->painter;
    // XOR with white flips each colour bit, so 0x30 becomes 0xCF and a second pass brings it back.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(area, QColor(255, 255, 255));
    // Put back because later text, from any DC on this image, uses the same painter.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

int GetDeviceCaps(HDC dc, int index)
{
    DeviceContext* found = GdiFindDC(dc);
    if (!found) return 0;
    if (found->kind == DC_PRINTER) return GdiPrinterCaps(found, index);
    switch (index) {
    case HORZRES: return found->image->width();
    case VERTRES: return found->image->height();
    // Millimetres at 96 dots per inch, 25.4 / 96 in integers: 1920 pixels give 508. Multiplying
    // first keeps the fraction until the final division.
    case HORZSIZE: return found->image->width() * 254 / 960;
    case VERTSIZE: return found->image->height() * 254 / 960;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}
