// GDI objects: the handle table, stock objects and fonts.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <cstring>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/kernel/text.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// The fixed font's face; when it is missing the host's fixed font stands in.
const char kFixedFace[] = "DejaVu Sans Mono";
// Cell of the screen's fixed font: 15 pixels high, 8 wide.
const int kFixedPixelSize = 13;
const int kStockCount = SYSTEM_FIXED_FONT + 1;

// Owns the objects by handle. Stock and created objects share this table, so one lookup serves
// both.
std::unordered_map<HGDIOBJ, GdiObject> objects;
HGDIOBJ nextObject = 1;
// Handles of the stock objects made so far, indexed by stock id; 0 marks one nobody has asked for
// yet.
HGDIOBJ stockHandles[kStockCount];

// Takes the next free handle. The loop passes over 0, which callers read as failure, and over
// handles still in use once the counter has wrapped round.
HGDIOBJ AddObject(GdiObject object)
{
    while (nextObject == 0 || objects.count(nextObject)) nextObject++;
    HGDIOBJ handle = nextObject++;
    objects.emplace(handle, std::move(object));
    return handle;
}

QFont FixedFamilyFont()
{
    QFont font(kFixedFace);
    font.setStyleHint(QFont::TypeWriter);
    // QFont accepts a face that is not installed and substitutes another in silence; QFontInfo
    // tells which family was really matched.
    if (QFontInfo(font).family().compare(kFixedFace, Qt::CaseInsensitive) != 0)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return font;
}

// The dialogs' and list boxes' font, in pixels so that its measures are the
// same on every DC.
QFont SystemFamilyFont(int* pixelSize)
{
    QFont font = QGuiApplication::font();
    *pixelSize = QFontInfo(font).pixelSize();
    return font;
}

// The largest pixel size whose cell (ascent + descent) is at most height.
int PixelSizeForCell(QFont font, int height)
{
    // Measures the cell at 100 pixels and scales down for a first guess. If that cell is 117 high,
    // a height of 15 gives 15 * 100 / 117 = 12. Rounding and hinting can put the guess off either
    // way, so the loops below step down while it is too tall, then up while the next size still
    // fits.
    font.setPixelSize(100);
    int cell100 = QFontMetrics(font).height();
    int size = cell100 > 0 ? height * 100 / cell100 : height;
    if (size < 1) size = 1;
    font.setPixelSize(size);
    while (size > 1 && QFontMetrics(font).height() > height) font.setPixelSize(--size);
    for (;;) {
        font.setPixelSize(size + 1);
        if (QFontMetrics(font).height() > height) break;
        size++;
    }
    return size;
}

// Turns data->logFont into a Qt font and caches its metrics and, for fixed pitch, its glyphs.
// logFont must be filled in beforehand and is left unchanged.
void Realise(GdiFontData* data)
{
    const LOGFONT& lf = data->logFont;
    // The low two bits hold the pitch and the high four the family; either one is enough to ask
    // for a fixed font.
    bool wantFixed = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN;
    // A name that fills all LF_FACESIZE bytes has no terminator, so the extra zero byte supplies
    // one.
    char face[LF_FACESIZE + 1] = {0};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    int defaultSize = kFixedPixelSize;
    QFont font;
    if (face[0]) {
        font = QFont(QString::fromLatin1(face));
        if (wantFixed) font.setStyleHint(QFont::TypeWriter);
    } else if (wantFixed) {
        font = FixedFamilyFont();
    } else {
        font = SystemFamilyFont(&defaultSize);
    }
    // Weight and slant are set before the size because they can change the cell that
    // PixelSizeForCell measures. A weight of 0 or less means normal, and one above 1000 is cut to
    // 1000.
    font.setWeight(
        static_cast<QFont::Weight>(lf.lfWeight <= 0 ? FW_NORMAL : (lf.lfWeight > 1000 ? 1000 : lf.lfWeight)));
    font.setItalic(lf.lfItalic != 0);
    // A negative height is the character size itself, so -13 gives 13 pixels. A positive one is
    // the whole cell, and 0 keeps the default size.
    int size = defaultSize;
    if (lf.lfHeight < 0)
        size = -lf.lfHeight;
    else if (lf.lfHeight > 0)
        size = PixelSizeForCell(font, lf.lfHeight);
    font.setPixelSize(size);

    QFontMetrics metrics(font);
    data->font = font;
    data->fixedPitch = QFontInfo(font).fixedPitch();
    data->ascent = metrics.ascent();
    data->descent = metrics.descent();
    data->height = data->ascent + data->descent;
    // The part of the cell beyond the character size: a 15 pixel cell at size 13 has 2.
    data->internalLeading = data->height > size ? data->height - size : 0;
    data->externalLeading = metrics.leading() > 0 ? metrics.leading() : 0;
    if (data->fixedPitch) {
        data->raw = QRawFont::fromFont(font);
        QChar chars[256];
        // Builds a glyph table indexed by byte, so fixed text can be looked up without decoding
        // it. Codes below 128 stand for themselves; the upper half goes through Windows-1252.
        for (int code = 0; code < 128; code++) chars[code] = QChar(static_cast<char16_t>(code));
        for (int code = 128; code < 256; code++)
            chars[code] = QChar(static_cast<char16_t>(TextWindows1252Char(static_cast<unsigned char>(code))));
        int count = 256;
        data->raw.glyphIndexesForChars(chars, 256, data->glyphs, &count);
        // In a fixed font one digit's advance serves for every cell. It is rounded to whole pixels
        // and kept at 1 or more.
        QVector<quint32> zero(1, data->glyphs['0']);
        QVector<QPointF> advance = data->raw.advancesForGlyphIndexes(zero);
        data->aveCharWidth = qRound(advance.isEmpty() ? metrics.horizontalAdvance('0') : advance[0].x());
        if (data->aveCharWidth < 1) data->aveCharWidth = 1;
        data->maxCharWidth = data->aveCharWidth;
    } else {
        data->aveCharWidth = metrics.averageCharWidth();
        data->maxCharWidth = metrics.maxWidth();
    }
}

// The description GetObject answers for a font made from a face rather than
// from a description: what was realised.
void DescribeRealised(GdiFontData* data)
{
    // Needs Realise to have run, since it reads the measured values. The height is written as a
    // positive cell height, not as the negative character size.
    LOGFONT& lf = data->logFont;
    lf.lfHeight = static_cast<int16_t>(data->height);
    lf.lfWidth = static_cast<int16_t>(data->aveCharWidth);
    lf.lfWeight = static_cast<int16_t>(data->font.weight());
    lf.lfItalic = data->font.italic() ? 1 : 0;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfPitchAndFamily = data->fixedPitch ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
    QByteArray family = QFontInfo(data->font).family().toLatin1();
    std::memset(lf.lfFaceName, 0, LF_FACESIZE);
    // Copies at most LF_FACESIZE - 1 bytes, so the zero fill above leaves a terminator even after
    // a long family name.
    std::memcpy(lf.lfFaceName, family.constData(),
                family.size() < LF_FACESIZE ? family.size() : LF_FACESIZE - 1);
}

GdiObject MakeBrushOrPen(GdiKind kind, QColor colour)
{
    GdiObject object{};
    object.kind = kind;
    object.stock = true;
    object.colour = colour;
    return object;
}

// Asks for nothing but pitch and normal weight, so Realise picks the default face and size. The
// description is then overwritten with what was realised, which is what GetObject hands out.
GdiObject MakeStockFont(int id)
{
    GdiObject object{};
    object.kind = GDI_FONT;
    object.stock = true;
    object.font = std::make_shared<GdiFontData>();
    GdiFontData* data = object.font.get();
    std::memset(&data->logFont, 0, sizeof data->logFont);
    // Every stock font other than these two is fixed, DEVICE_DEFAULT_FONT included.
    bool fixed = id != SYSTEM_FONT && id != ANSI_VAR_FONT;
    data->logFont.lfPitchAndFamily = fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
    data->logFont.lfWeight = FW_NORMAL;
    Realise(data);
    DescribeRealised(data);
    return object;
}

bool MakeStock(int id, GdiObject* object)
{
    switch (id) {
    case WHITE_BRUSH: *object = MakeBrushOrPen(GDI_BRUSH, QColor(255, 255, 255)); return true;
    case LTGRAY_BRUSH: *object = MakeBrushOrPen(GDI_BRUSH, QColor(192, 192, 192)); return true;
    case GRAY_BRUSH: *object = MakeBrushOrPen(GDI_BRUSH, QColor(128, 128, 128)); return true;
    case DKGRAY_BRUSH: *object = MakeBrushOrPen(GDI_BRUSH, QColor(64, 64, 64)); return true;
    case BLACK_BRUSH: *object = MakeBrushOrPen(GDI_BRUSH, QColor(0, 0, 0)); return true;
    case NULL_BRUSH: *object = MakeBrushOrPen(GDI_BRUSH, QColor(Qt::transparent)); return true;
    case WHITE_PEN: *object = MakeBrushOrPen(GDI_PEN, QColor(255, 255, 255)); return true;
    case BLACK_PEN: *object = MakeBrushOrPen(GDI_PEN, QColor(0, 0, 0)); return true;
    case NULL_PEN: *object = MakeBrushOrPen(GDI_PEN, QColor(Qt::transparent)); return true;
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: *object = MakeStockFont(id); return true;
    default: return false;
    }
}

}  // namespace

// Makes a stock object on first request and answers the same handle from then on. An id out of
// range, or one in range that MakeStock does not know, gives 0.
HGDIOBJ GetStockObject(int object)
{
    if (object < 0 || object >= kStockCount) return 0;
    if (stockHandles[object]) return stockHandles[object];
    GdiObject made;
    if (!MakeStock(object, &made)) return 0;
    stockHandles[object] = AddObject(std::move(made));
    return stockHandles[object];
}

// Answers for fonts alone. A buffer smaller than LOGFONT gets the leading bytes that fit, and the
// result is the number copied.
int GetObject(HGDIOBJ object, int room, void* buffer)
{
    GdiObject* found = GdiFindObject(object);
    if (!found || found->kind != GDI_FONT || room <= 0 || !buffer) return 0;
    int size = room < static_cast<int>(sizeof(LOGFONT)) ? room : static_cast<int>(sizeof(LOGFONT));
    std::memcpy(buffer, &found->font->logFont, size);
    return size;
}

HFONT CreateFontIndirect(const LOGFONT* font)
{
    if (!font) return 0;
    return GdiAddFont(*font);
}

// An object still selected is refused. Deleting an unselected stock object reports success but
// leaves it in place, so the handle kept in stockHandles stays good.
BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* found = GdiFindObject(object);
    if (!found || found->selectedCount > 0) return FALSE;
    if (found->stock) return TRUE;
    objects.erase(object);
    return TRUE;
}

// Keeps the caller's description as given, unlike a stock font, so GetObject returns what was
// asked for rather than what was realised.
HFONT GdiAddFont(const LOGFONT& font)
{
    GdiObject object{};
    object.kind = GDI_FONT;
    object.font = std::make_shared<GdiFontData>();
    object.font->logFont = font;
    Realise(object.font.get());
    return AddObject(std::move(object));
}

// The pointer stays valid while other objects are added, because the map does not move its
// elements, but not after this object is deleted.
GdiObject* GdiFindObject(HGDIOBJ object)
{
    auto it = objects.find(object);
    return it == objects.end() ? nullptr : &it->second;
}

QColor GdiColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Alpha is lost here: the transparent colour of NULL_BRUSH comes out as RGB(0, 0, 0).
COLORREF GdiColourRef(const QColor& colour)
{
    return RGB(colour.red(), colour.green(), colour.blue());
}

// A handle that is unknown or no brush counts as white.
QColor GdiBrushColor(HBRUSH brush)
{
    GdiObject* found = GdiFindObject(brush);
    if (!found || found->kind != GDI_BRUSH) return QColor(255, 255, 255);
    return found->colour;
}

// Falls back to the stock fixed font, made on the spot if need be, so the caller gets a usable
// font even for a bad handle.
QFont GdiFontOf(HFONT font)
{
    GdiObject* found = GdiFindObject(font);
    if (!found || found->kind != GDI_FONT) found = GdiFindObject(GetStockObject(ANSI_FIXED_FONT));
    return found->font->font;
}
