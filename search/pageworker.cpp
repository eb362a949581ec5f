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
    bool forget = false;  // the document held is no longer wanted
};
PageWorker worker;

// The bytes of the document drawn last, read once for all its pages; the
// worker's thread alone touches them.
struct HeldDocument {
    std::string folderPath;
    DWORD dataPos = 0, size = 0;
    std::vector<unsigned char> bytes;
};
HeldDocument held;

bool Holds(const PageJob& job)
{
    return !held.bytes.empty() && held.folderPath == job.folderPath && held.dataPos == job.dataPos &&
           held.size == job.size;
}

// The job's document counted (when asked) and read whole, by a stream of
// the worker's own under the folder's shared lock: the count tells a
// document of no pages by its first bytes, without reading it all.
bool ReadDocument(const PageJob& job, PageResult* result)
{
    if (Holds(job) && !job.count) return true;
    DosStream* folder = DosStreamOpen(job.folderPath.c_str(), "rb");
    if (!folder) {
        result->error = job.fileName + ": the folder cannot be read";
        return false;
    }
    int locked = DosLockShared(folder) == 0;
    if (job.count)
        result->pages = CountDocumentPages(folder, job.dataPos, job.size, job.fileName.c_str(), &result->error,
                                           job.options);
    bool read = true;
    if (result->pages != 0 && result->pages != -1 && !Holds(job)) {
        held = HeldDocument{job.folderPath, job.dataPos, job.size, std::vector<unsigned char>(job.size)};
        read = job.size > 0 && DosSeek(folder, job.dataPos, SEEK_SET) == 0 &&
               DosRead(folder, held.bytes.data(), job.size) == job.size;
        if (!read) {
            held = HeldDocument{};
            result->error = job.fileName + ": the folder ends before the document";
        }
    }
    if (locked) DosUnlock(folder);
    DosStreamClose(folder);
    return read && result->pages != 0 && result->pages != -1;
}

int Draw(const PageJob& job, PageResult* result, bool words)
{
    if (!(words ? Holds(job) : ReadDocument(job, result))) return 0;
    PageBitmap bitmap;
    std::string why;
    int drawn = RenderPageOfBytes(held.bytes.data(), held.bytes.size(), job.page, job.dpi, &bitmap,
                                  words ? &result->page.words : nullptr, &why, job.options);
    if (!why.empty()) result->error = job.fileName + ": " + why;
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

// Something newer is wanted, or the worker is to stop.
bool MoveOn(std::unique_lock<std::mutex>& lock)
{
    lock.lock();
    bool moveOn = worker.waiting || worker.stopping;
    lock.unlock();
    return moveOn;
}

void Work()
{
    std::unique_lock<std::mutex> lock(worker.lock);
    for (;;) {
        worker.wake.wait(lock, [] { return worker.waiting || worker.stopping || worker.forget; });
        if (worker.stopping) break;
        if (worker.forget) {
            held = HeldDocument{};
            worker.forget = false;
            worker.idle.notify_all();
        }
        if (!worker.waiting) continue;
        PageJob job = std::move(worker.job);
        worker.waiting = false;
        worker.busy = true;
        lock.unlock();
        PageResult drawn;
        drawn.ticket = job.ticket;
        int done = Draw(job, &drawn, false);
        Hand(std::move(drawn), lock);
        // The words and the page ahead only while nothing newer is wanted.
        if (done && job.words && !MoveOn(lock)) {
            PageResult withWords;
            withWords.ticket = job.ticket;
            Draw(job, &withWords, true);
            Hand(std::move(withWords), lock);
        }
        if (done && job.next > 0 && !MoveOn(lock)) {
            PageJob ahead = job;
            ahead.page = job.next;
            ahead.count = false;
            PageResult drawnAhead;
            drawnAhead.ticket = job.ticket;
            if (Draw(ahead, &drawnAhead, false)) Hand(std::move(drawnAhead), lock);
        }
        lock.lock();
        worker.busy = false;
        worker.idle.notify_all();
    }
    held = HeldDocument{};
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

void ForgetPageDocument()
{
    std::lock_guard<std::mutex> lock(worker.lock);
    if (!worker.thread.joinable()) return;
    worker.forget = true;
    worker.wake.notify_one();
}

void WaitForPageWorker()
{
    std::unique_lock<std::mutex> lock(worker.lock);
    worker.idle.wait(lock, [] { return !worker.waiting && !worker.busy && !worker.forget; });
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
