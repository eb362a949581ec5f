// The text of a stored document whose kind has one of its own, for the
// viewer and the text search: told by the first bytes, made (or found in the
// cache) from all of them; and the cache filled for a new document behind
// the window's back.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "search/search.h"

int StoredDocumentText(DosStream* folder, DWORD dataPos, DWORD size, const BYTE* head, size_t headLength,
                       std::string* text, std::string* unmade)
{
    if (size == 0 || ContentKindOfStored(folder, dataPos, size, head, headLength) == KIND_OTHER) return 0;
    std::vector<unsigned char> bytes(head, head + headLength);
    if (headLength < size) {
        bytes.resize(size);
        if (DosSeek(folder, dataPos, SEEK_SET) != 0 || DosRead(folder, bytes.data(), size) != size) return 0;
    }
    DocumentText made = CachedDocumentText(bytes.data(), bytes.size(), ProfileTextOptions());
    if (made.status == TEXT_FAILED && unmade) *unmade = DocumentTextReason(made);
    if (made.status != TEXT_MADE) return 0;
    *text = std::move(made.text);
    return 1;
}

namespace {

struct CacheJob {
    std::string folderPath;
    DWORD dataPos;
    DWORD size;
};

// The documents waiting for their text and the worker at them. The worker
// is the program's own: it is joined, never left running while the program
// ends (its queue and the libraries it uses would go under it).
struct TextCacheWorker {
    std::mutex lock;
    std::condition_variable idle;
    std::deque<CacheJob> jobs;
    std::thread thread;
    bool running = false;       // the thread is at the jobs
    bool stopped = false;       // no job is taken any more
    bool stopsAtEnd = false;    // the stop is set to run at the program's end
};
TextCacheWorker cacheWorker;

void MakeCachedText(const CacheJob& job, const TextOptions& options)
{
    int fd = open(job.folderPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<unsigned char> bytes(job.size);
    size_t done = 0;
    while (done < job.size) {
        ssize_t n = pread(fd, bytes.data() + done, job.size - done, (off_t)job.dataPos + (off_t)done);
        if (n <= 0) break;
        done += (size_t)n;
    }
    close(fd);
    if (done == job.size && ContentKindCached(ContentKindOf(bytes.data(), bytes.size())))
        CachedDocumentText(bytes.data(), bytes.size(), options);
}

// One worker at a time takes the jobs in turn and ends when none is left or
// the queue is stopped.
void CacheWorker(TextOptions options)
{
    std::unique_lock<std::mutex> lock(cacheWorker.lock);
    while (!cacheWorker.jobs.empty() && !cacheWorker.stopped) {
        CacheJob job = cacheWorker.jobs.front();
        cacheWorker.jobs.pop_front();
        lock.unlock();
        MakeCachedText(job, options);
        lock.lock();
    }
    cacheWorker.running = false;
    cacheWorker.idle.notify_all();
}

}  // namespace

void FillTextCacheLater(const char* folderPath, DWORD dataPos, DWORD size)
{
    if (size == 0) return;
    std::lock_guard<std::mutex> lock(cacheWorker.lock);
    if (cacheWorker.stopped) return;
    cacheWorker.jobs.push_back({folderPath, dataPos, size});
    if (cacheWorker.running) return;
    // A worker that ended is past its last use of the queue: joining it
    // waits for nothing.
    if (cacheWorker.thread.joinable()) cacheWorker.thread.join();
    if (!cacheWorker.stopsAtEnd) {
        AtProgramEnd(StopTextCache);
        cacheWorker.stopsAtEnd = true;
    }
    try {
        // The options are read here: the profile belongs to the window's thread.
        cacheWorker.thread = std::thread(CacheWorker, ProfileTextOptions());
        cacheWorker.running = true;
    } catch (...) {
        // No thread to be had: the text is made when it is first asked for.
        cacheWorker.jobs.clear();
    }
}

void WaitForTextCache()
{
    std::unique_lock<std::mutex> lock(cacheWorker.lock);
    cacheWorker.idle.wait(lock, [] { return !cacheWorker.running; });
}

void StopTextCache()
{
    std::unique_lock<std::mutex> lock(cacheWorker.lock);
    cacheWorker.stopped = true;
    cacheWorker.jobs.clear();
    lock.unlock();
    if (cacheWorker.thread.joinable()) cacheWorker.thread.join();
}
