// Printer DCs: a PDF file or a CUPS queue behind CreateDC, and the printing
// escapes that run a job page by page.
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// The printer's own font: the fixed face at 7 points, so that a full index
// line of 124 characters and the left margin fit across A4 and Letter.
const int kDefaultFontPoints = 7;
const int kPdfDpi = 300;
// What a laser printer cannot reach at the paper's edges.
const qreal kPdfMarginMm = 6.35;

// When null, CreateDC uses the spooler's queues. Each job keeps the backend it was opened with, so
// a later change does not affect open DCs.
const GdiQueueBackend* queues = nullptr;

bool IsPdfDriver(LPCSTR driver)
{
    return strcasecmp(driver, "PDF") == 0;
}

QPageSize LocalePaper()
{
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                              : QPageSize(QPageSize::A4);
}

}  // namespace

// The spooler's queue jobs are set up here too, so both kinds of output share resolution, paper
// and margins.
void GdiSetUpPdfWriter(QPdfWriter* writer)
{
    writer->setResolution(kPdfDpi);
    writer->setCreator(QStringLiteral("Quorvane"));
    writer->setPageLayout(QPageLayout(LocalePaper(), QPageLayout::Portrait,
                                      QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                                      QPageLayout::Millimeter));
}

namespace {

// A fresh temporary file beside the target, and a writer for it.
bool OpenPdfWriter(PrintJob* job)
{
    // Lying in the target's directory, the file can be renamed over the target in one step,
    // without crossing file systems.
    std::string pattern = job->target + ".XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    // mkstemp makes the file private; the finished PDF gets the permissions
    // any file the user makes would have.
    mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // file gets 0666 & ~022 = 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    job->temporary = name.data();
    job->writer = std::make_unique<QPdfWriter>(QString::fromLocal8Bit(job->temporary.c_str()));
    GdiSetUpPdfWriter(job->writer.get());
    // Does not own the writer. It has to be set anew with each one, as EndDoc and Abandon destroy
    // the old.
    job->device = job->writer.get();
    return true;
}

void DropTemporary(PrintJob* job)
{
    if (!job->temporary.empty()) unlink(job->temporary.c_str());
    job->temporary.clear();
}

// Copies the measures out of the device so that GdiPrinterCaps can still answer after a PDF job's
// writer is gone.
void NoteCaps(PrintJob* job)
{
    job->horzRes = job->device->width();
    job->vertRes = job->device->height();
    job->horzSize = job->device->widthMM();
    job->vertSize = job->device->heightMM();
    job->dpiX = job->device->logicalDpiX();
    job->dpiY = job->device->logicalDpiY();
}

HFONT DefaultPrinterFont(const PrintJob* job)
{
    LOGFONT font;
    std::memset(&font, 0, sizeof font);
    // Takes face and pitch from the stock fixed font; size, width, weight and slant are then
    // replaced.
    GetObject(GetStockObject(ANSI_FIXED_FONT), sizeof font, &font);
    // Points to device pixels, with 36 added to round to nearest: at 300 dpi (7 * 300 + 36) / 72 =
    // 29. The minus sign makes it the character size, not the cell height.
    font.lfHeight = static_cast<int16_t>(-((kDefaultFontPoints * job->dpiY + 36) / 72));
    font.lfWidth = 0;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = 0;
    return GdiAddFont(font);
}

// The job ends without output: the painter stops, the spooler or the
// temporary file lets go of what was drawn.
void Abandon(DeviceContext* dc)
{
    PrintJob* job = dc->job.get();
    if (dc->surface->painter.isActive()) {
        // The backend goes first, while the painter is still active, and may end the painter
        // itself; hence the second check.
        if (job->queue) job->queues->abort(job->queue.get());
        if (dc->surface->painter.isActive()) dc->surface->painter.end();
    }
    if (job->pdf) {
        // The painter has stopped by now, so the writer can go, and its file after it.
        job->writer.reset();
        DropTemporary(job);
    }
    job->running = false;
    // Remembered past the end of the job so that NewFrame and EndDoc can tell an aborted job from
    // one never started.
    job->abandoned = true;
}

// Starts no painter; the first drawing or NEWFRAME does that through GdiPrinterPainter.
int StartDoc(DeviceContext* dc, int count, LPCSTR name)
{
    PrintJob* job = dc->job.get();
    if (job->running) return SP_ERROR;
    // CreateDC opened the first writer. A later job on the same DC finds it gone and gets a new
    // temporary file here.
    if (job->pdf && !job->writer && !OpenPdfWriter(job)) return SP_ERROR;
    // A positive count limits the name, which still stops at an earlier terminator; otherwise the
    // terminator alone ends it.
    QString title =
        name ? QString::fromLocal8Bit(name, count > 0 ? qstrnlen(name, count) : qstrlen(name)) : QString();
    if (job->pdf)
        job->writer->setTitle(title);
    else
        job->queues->setTitle(job->queue.get(), title);
    job->running = true;
    job->abandoned = false;
    job->pageEnded = false;
    return 1;
}

int NewFrame(HDC handle, DeviceContext* dc)
{
    PrintJob* job = dc->job.get();
    // Must come before the test of running, which Abandon has cleared as well.
    if (job->abandoned) return SP_APPABORT;
    if (!job->running) return SP_ERROR;
    if (job->abortProc) {
        BOOL goOn = job->abortProc(handle, 0);
        // The abort procedure runs the message loop, which may have ended the DC.
        if (GdiFindDC(handle) != dc) return SP_ERROR;
        if (!goOn) {
            Abandon(dc);
            return SP_APPABORT;
        }
    }
    // Asked for even if nothing was drawn, so that an empty page still counts: two NEWFRAMEs in a
    // row with no drawing give two blank pages.
    if (!GdiPrinterPainter(dc)) {
        Abandon(dc);
        return SP_ERROR;
    }
    // The new page is put off until something needs it, so the last NEWFRAME leaves no blank sheet
    // behind.
    job->pageEnded = true;
    return 1;
}

int EndDoc(DeviceContext* dc)
{
    PrintJob* job = dc->job.get();
    // Ending an aborted job succeeds once and clears the mark; a second ENDDOC then finds no job
    // and fails.
    if (job->abandoned) {
        job->abandoned = false;
        return 1;
    }
    if (!job->running) return SP_ERROR;
    job->running = false;
    // An active painter means at least one page was begun. Without one nothing is queued and the
    // PDF target is left alone.
    bool drewPages = dc->surface->painter.isActive();
    // Ending the painter completes the PDF, so it must precede both handing over the queue's job
    // and the rename.
    bool ok = !drewPages || dc->surface->painter.end();
    if (job->queue && drewPages && ok && job->queues->finish) ok = job->queues->finish(job->queue.get());
    if (job->pdf) {
        // The writer lets go of its file before the rename. The target is replaced only when
        // everything succeeded; otherwise the temporary file is removed below.
        job->writer.reset();
        if (drewPages && ok) {
            if (rename(job->temporary.c_str(), job->target.c_str()) == 0)
                job->temporary.clear();
            else
                ok = false;
        }
        DropTemporary(job);
    }
    return ok ? 1 : SP_ERROR;
}

}  // namespace

void GdiSetQueueBackend(const GdiQueueBackend* backend)
{
    queues = backend;
}

// For the PDF driver the port is the path of the file to write; for any other driver the device
// names the print queue. Answers 0 if the needed name is missing or the output cannot be opened.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData)
{
    (void)initData;
    if (!driver) return 0;
    auto job = std::make_unique<PrintJob>();
    if (IsPdfDriver(driver)) {
        if (!port || !*port) return 0;
        job->pdf = true;
        job->target = port;
        if (!OpenPdfWriter(job.get())) return 0;
    } else {
        if (!device || !*device) return 0;
        job->queues = queues ? queues : GdiSpoolerQueues();
        job->queue = job->queues->open(device);
        if (!job->queue) return 0;
        job->device = job->queue.get();
    }
    // The measures come first because the default font is sized from dpiY, and both need the job
    // before it is moved into the DC.
    NoteCaps(job.get());
    auto dc = std::make_unique<DeviceContext>();
    dc->kind = DC_PRINTER;
    dc->surface = std::make_shared<GdiSurface>();
    dc->ownFont = DefaultPrinterFont(job.get());
    dc->job = std::move(job);
    return GdiAddDC(std::move(dc));
}

// Every page begins here, on demand: the first by starting the painter, later ones by newPage once
// NEWFRAME has marked the page ended. Null means no job is running or the device refused.
QPainter* GdiPrinterPainter(DeviceContext* dc)
{
    PrintJob* job = dc->job.get();
    if (!job->running) return nullptr;
    if (!dc->surface->painter.isActive()) {
        if (!dc->surface->painter.begin(job->device)) return nullptr;
        GdiPainterStarted(dc->surface.get());
        job->pageEnded = false;
    } else if (job->pageEnded) {
        if (!job->device->newPage()) return nullptr;
        job->pageEnded = false;
    }
    return &dc->surface->painter;
}

int GdiPrinterCaps(DeviceContext* dc, int index)
{
    const PrintJob* job = dc->job.get();
    switch (index) {
    case HORZRES: return job->horzRes;
    case VERTRES: return job->vertRes;
    case HORZSIZE: return job->horzSize;
    case VERTSIZE: return job->vertSize;
    case LOGPIXELSX: return job->dpiX;
    case LOGPIXELSY: return job->dpiY;
    default: return 0;
    }
}

// A job still running is dropped, not finished. The PDF cleanup also covers a DC closed before any
// STARTDOC, whose temporary file dates from CreateDC; after Abandon it finds nothing left to do.
void GdiClosePrinter(DeviceContext* dc)
{
    PrintJob* job = dc->job.get();
    if (job->running) Abandon(dc);
    if (job->pdf) {
        job->writer.reset();
        DropTemporary(job);
    }
}

int Escape(HDC dc, int escape, int count, LPCSTR inData, void* outData)
{
    (void)outData;
    DeviceContext* found = GdiFindDC(dc);
    if (!found || found->kind != DC_PRINTER) return 0;
    switch (escape) {
    case SETABORTPROC:
        // Here inData is the procedure's own address, not a pointer to data. A null one turns off
        // the question NewFrame asks at each page.
        found->job->abortProc = reinterpret_cast<ABORTPROCFN>(const_cast<char*>(inData));
        return 1;
    case STARTDOC: return StartDoc(found, count, inData);
    case NEWFRAME: return NewFrame(dc, found);
    case ENDDOC: return EndDoc(found);
    default: return 0;
    }
}
