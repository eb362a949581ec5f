// The seam between the GDI backend and the rest of platform/ (window DCs,
// controls that show a GDI font, the test driver). Program code never
// includes this header: it calls gdi.h.
#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QString>

#include <memory>

#include "platform/win.h"

// A DC that draws into the image until GdiDeleteImageDC; the image must
// outlive the DC and keep its size while the DC lives (the DC holds one
// painter on it). Window DCs (BeginPaint, GetDC) are made this way. A new DC
// has the system font selected, black text on white, the white brush and
// the black pen.
HDC GdiCreateImageDC(QImage* image);
void GdiDeleteImageDC(HDC dc);

// The colour of a brush (a class background brush); white for an unknown one.
QColor GdiBrushColor(HBRUSH brush);
// The Qt font behind a GDI font (in pixels); the fixed font for an unknown
// one. Dialogs and list boxes with no font of their own should show
// GdiFontOf(GetStockObject(SYSTEM_FONT)), so that what the program measures
// with GetTextExtent on a window DC is what the list box shows.
QFont GdiFontOf(HFONT font);

// Print queues: the host's spooler is reached through a backend. The Qt
// USER backend sets Qt's print support (which needs Qt Widgets) at the
// desktop program's start; a program that sets none gets the spooler queues
// below. open answers the queue's device, null when there is no queue of that
// name; setTitle names the job; finish (when there is one) hands the job over
// once its pages are drawn, false when that failed; abort drops what was
// spooled of it.
struct GdiQueueBackend {
    std::unique_ptr<QPagedPaintDevice> (*open)(const char* device);
    void (*setTitle)(QPagedPaintDevice* queue, const QString& title);
    bool (*finish)(QPagedPaintDevice* queue);
    void (*abort)(QPagedPaintDevice* queue);
};
void GdiSetQueueBackend(const GdiQueueBackend* backend);
// The queues of a program without Qt's print support: a job is drawn into a
// temporary PDF file and handed to CUPS with `lp -d queue`; a queue is one
// that `lpstat -p` knows.
const GdiQueueBackend* GdiSpoolerQueues();
