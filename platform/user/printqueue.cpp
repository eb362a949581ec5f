// The host's print queues behind printer DCs and its default queue: Qt's
// print support, which reaches CUPS and needs Qt Widgets.
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/gdi/gdi_backend.h"
#include "platform/kernel/hostdefaults.h"
#include "platform/user/printqueue.h"

namespace {

std::unique_ptr<QPagedPaintDevice> OpenQueue(const char* device)
{
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromLocal8Bit(device));
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void SetTitle(QPagedPaintDevice* queue, const QString& title)
{
    static_cast<QPrinter*>(queue)->setDocName(title);
}

void Abort(QPagedPaintDevice* queue)
{
    static_cast<QPrinter*>(queue)->abort();
}

const GdiQueueBackend cupsQueues = {OpenQueue, SetTitle, nullptr, Abort};

// The default queue as Qt's print support knows it, with no lpstat needed.
bool QtDefaultPrinter(std::string* queue)
{
    *queue = QPrinterInfo::defaultPrinterName().toLocal8Bit().toStdString();
    return !queue->empty();
}

}  // namespace

void UseHostPrintQueues()
{
    GdiSetQueueBackend(&cupsQueues);
    UseHostDefaultPrinter();
}

void UseHostDefaultPrinter()
{
    SetDefaultPrinterSource(QtDefaultPrinter);
}
