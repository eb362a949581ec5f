// The page worker: draws the viewer's pages on a thread of its own, so that
// the window goes on while a page is drawn, and only the page asked for last
// is drawn next.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/kernel/kernel.h"
#include "search/search.h"

namespace {

// The worker is the program's own: it is joined, never left running while
// the program ends (the libraries it draws with would go under it).
struct PageWorker {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    bool waiting = false;  // a job waits in `job`
    PageJob job;
    void (*ready)(void*) = nullptr;
    void* context = nullptr;
    std::deque<PageResult> results;
    std::thread thread;
    bool busy = false;
    bool stopping = false;
    bool stopsAtEnd = false;
};
PageWorker worker;

// The folder read by a stream of the job's own, under the shared lock.
int Draw(const PageJob& job, PageResult* result, bool words)
{
    DosStream* folder = DosStreamOpen(job.folderPath.c_str(), "rb");
    if (!folder) {
        result->error = job.fileName + ": the folder cannot be read";
        return 0;
    }
    int locked = DosLockShared(folder) == 0;
    if (job.count && !words)
        result->pages = CountDocumentPages(folder, job.dataPos, job.size, job.fileName.c_str(), &result->error,
                                           job.options);
    int drawn = 0;
    PageBitmap bitmap;
    if (result->pages != 0 && result->pages != -1)
        drawn = RenderDocumentPage(folder, job.dataPos, job.size, job.fileName.c_str(), job.page, job.dpi,
                                   &bitmap, words ? &result->page.words : nullptr, &result->error, job.options);
    if (locked) DosUnlock(folder);
    DosStreamClose(folder);
    if (!drawn || !MakeViewPage(bitmap, &result->page)) return 0;
    result->drawn = true;
    result->page.dataPos = job.dataPos;
    result->page.size = job.size;
    result->page.page = job.page;
    result->page.dpi = job.dpi;
    result->page.wordsRead = words;
    return 1;
}

void Hand(PageResult&& result, std::unique_lock<std::mutex>& lock)
{
    lock.lock();
    worker.results.push_back(std::move(result));
    void (*ready)(void*) = worker.ready;
    void* context = worker.context;
    lock.unlock();
    if (ready) ready(context);
}

void Work()
{
    std::unique_lock<std::mutex> lock(worker.lock);
    for (;;) {
        worker.wake.wait(lock, [] { return worker.waiting || worker.stopping; });
        if (worker.stopping) break;
        PageJob job = std::move(worker.job);
        worker.waiting = false;
        worker.busy = true;
        lock.unlock();
        PageResult drawn;
        drawn.ticket = job.ticket;
        int done = Draw(job, &drawn, false);
        Hand(std::move(drawn), lock);
        // The words only while nothing newer is wanted.
        lock.lock();
        bool moveOn = worker.waiting || worker.stopping;
        lock.unlock();
        if (done && job.words && !moveOn) {
            PageResult withWords;
            withWords.ticket = job.ticket;
            Draw(job, &withWords, true);
            Hand(std::move(withWords), lock);
        }
        lock.lock();
        worker.busy = false;
        worker.idle.notify_all();
    }
    worker.busy = false;
    worker.idle.notify_all();
}

}  // namespace

void DrawPageLater(const PageJob& job, void (*ready)(void* context), void* context)
{
    std::lock_guard<std::mutex> lock(worker.lock);
    if (worker.stopping) return;
    if (!worker.thread.joinable()) {
        try {
            worker.thread = std::thread(Work);
        } catch (...) {
            return;  // no thread to be had: the page stays undrawn
        }
        if (!worker.stopsAtEnd) {
            AtProgramEnd(StopPageWorker);
            worker.stopsAtEnd = true;
        }
    }
    worker.job = job;
    worker.waiting = true;
    worker.ready = ready;
    worker.context = context;
    worker.wake.notify_one();
}

std::vector<PageResult> TakeDrawnPages()
{
    std::lock_guard<std::mutex> lock(worker.lock);
    std::vector<PageResult> taken(std::make_move_iterator(worker.results.begin()),
                                  std::make_move_iterator(worker.results.end()));
    worker.results.clear();
    return taken;
}

void WaitForPageWorker()
{
    std::unique_lock<std::mutex> lock(worker.lock);
    worker.idle.wait(lock, [] { return !worker.waiting && !worker.busy; });
}

void StopPageWorker()
{
    std::unique_lock<std::mutex> lock(worker.lock);
    worker.stopping = true;
    worker.waiting = false;
    worker.wake.notify_all();
    lock.unlock();
    if (worker.thread.joinable()) worker.thread.join();
    lock.lock();
    worker.results.clear();
    // A later viewer may start another.
    worker.stopping = false;
}
