// Print queues without Qt's print support: the job is drawn into a PDF in
// the temporary directory and handed to the CUPS spooler with `lp`, which
// takes PDF as it comes. Both host programs run without a shell and are given
// a few seconds at most.
#include <QPdfWriter>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/gdi/gdi_backend.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/hostdefaults.h"

namespace {

// The PDF of one job, removed with it.
class SpooledJob : public QPdfWriter {
public:
    SpooledJob(const std::string& queueName, const std::string& fileName)
        : QPdfWriter(QString::fromLocal8Bit(fileName.c_str())), queue(queueName), file(fileName)
    {
    }
    ~SpooledJob() override
    {
        unlink(file.c_str());
    }
    std::string queue;
    std::string file;
    std::string title;
};

bool QueueExists(const char* device)
{
    std::string out;
    return RunHostProgram("lpstat", {"-p", device}, &out);
}

std::unique_ptr<QPagedPaintDevice> OpenQueue(const char* device)
{
    if (!QueueExists(device)) return nullptr;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-print-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    close(fd);
    auto job = std::make_unique<SpooledJob>(device, name.data());
    GdiSetUpPdfWriter(job.get());
    return job;
}

void SetTitle(QPagedPaintDevice* queue, const QString& title)
{
    auto* job = static_cast<SpooledJob*>(queue);
    job->setTitle(title);
    job->title = title.toLocal8Bit().toStdString();
}

bool Finish(QPagedPaintDevice* queue)
{
    auto* job = static_cast<SpooledJob*>(queue);
    std::vector<std::string> args = {"-d", job->queue};
    if (!job->title.empty()) {
        args.push_back("-t");
        args.push_back(job->title);
    }
    args.push_back("--");
    args.push_back(job->file);
    std::string out;
    return RunHostProgram("lp", args, &out);
}

// Nothing was handed over yet: the file goes with the job.
void Abort(QPagedPaintDevice*) {}

const GdiQueueBackend spoolerQueues = {OpenQueue, SetTitle, Finish, Abort};

}  // namespace

const GdiQueueBackend* GdiSpoolerQueues()
{
    return &spoolerQueues;
}
