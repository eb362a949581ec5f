// What the files of the GDI backend share: the object and DC tables.
#pragma once

#include <memory>
#include <string>

#include <QColor>
#include <QFont>
#include <QPdfWriter>
#include <QPainter>
#include <QRawFont>
#include <QString>

#include "platform/win.h"

class QImage;

enum GdiKind { GDI_FONT = 1, GDI_BRUSH, GDI_PEN };

// A realised font. A fixed-pitch font is laid out on a grid of whole-pixel
// cells, so that a text of n characters is exactly n advances wide and the
// columns of the index line up; its glyphs and advances are looked up once
// for every ANSI code. A proportional font is drawn and measured by Qt.
struct GdiFontData {
    LOGFONT logFont;
    QFont font;
    bool fixedPitch;
    int height;  // ascent + descent
    int ascent;
    int descent;
    int internalLeading;
    int externalLeading;
    int aveCharWidth;
    int maxCharWidth;
    QRawFont raw;         // fixed pitch only
    quint32 glyphs[256];  // fixed pitch only: glyph of each ANSI code
    // Proportional fonts: the advance of each ANSI code, made on first use.
    // A text's extent is the sum of its characters' advances, as the
    // original platform measured it, without shaping each text anew.
    mutable bool advancesMade = false;
    mutable qreal advances[256];
};

struct GdiObject {
    GdiKind kind;
    bool stock;
    int selectedCount;  // DCs that have it selected
    QColor colour;      // brushes and pens
    std::shared_ptr<GdiFontData> font;
};

enum GdiDcKind { DC_IMAGE = 1, DC_PRINTER };

// A PDF is written to a temporary name beside its target and renamed at
// ENDDOC, so that an abandoned or failed job leaves no half-written file and
// an earlier file of that name survives it.
struct PrintJob {
    bool pdf;
    std::string target;     // the PDF's name
    std::string temporary;  // where it is being written
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPagedPaintDevice> queue;  // a print queue's device
    const struct GdiQueueBackend* queues;      // and its backend
    QPagedPaintDevice* device;
    ABORTPROCFN abortProc;
    bool running;    // between STARTDOC and ENDDOC
    bool abandoned;  // the abort procedure stopped the job
    bool pageEnded;  // NEWFRAME ended the page in hand
    int horzRes, vertRes, horzSize, vertSize, dpiX, dpiY;
};

// One painter per device for as long as any DC draws on it: DCs of the same
// image share it (a window may have several DCs at once), a printer DC has
// its own for the job. It remembers what it was last given, so that TextOut
// changes only what differs.
struct GdiSurface {
    QPainter painter;
    std::shared_ptr<GdiFontData> font;
    QColor colour;
};

struct DeviceContext {
    GdiDcKind kind;
    QImage* image;  // DC_IMAGE
    std::shared_ptr<GdiSurface> surface;
    HFONT font;
    HBRUSH brush;
    HPEN pen;
    std::shared_ptr<GdiFontData> fontData;  // of the selected font
    HFONT ownFont;                          // the device's default font, deleted with the DC
    QColor textColour;
    QColor backColour;
    std::unique_ptr<PrintJob> job;  // DC_PRINTER
};

GdiObject* GdiFindObject(HGDIOBJ object);
DeviceContext* GdiFindDC(HDC dc);
HDC GdiAddDC(std::unique_ptr<DeviceContext> dc);
// A font object from a description, realised for the DC's device units.
HFONT GdiAddFont(const LOGFONT& font);
// The DC's painter, started on its device; printer DCs begin a page first.
// NULL when nothing can be drawn (a printer DC outside a job).
QPainter* GdiPainterOf(DeviceContext* dc);

QColor GdiColour(COLORREF colour);
COLORREF GdiColourRef(const QColor& colour);

// The painter was (re)started: it holds none of the DC's font and colours.
void GdiPainterStarted(GdiSurface* surface);

// Printer DCs (printer.cpp)
// The resolution, page and margins of every PDF the printer DCs write.
void GdiSetUpPdfWriter(QPdfWriter* writer);
QPainter* GdiPrinterPainter(DeviceContext* dc);
int GdiPrinterCaps(DeviceContext* dc, int index);
// Ends a running job as abandoned and releases what the printer holds.
void GdiClosePrinter(DeviceContext* dc);
