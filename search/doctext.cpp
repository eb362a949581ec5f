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
#include "search/search.h"

int StoredDocumentText(DosStream* folder, DWORD dataPos, DWORD size, const BYTE* head, size_t headLength,
                       std::string* text)
{
    if (size == 0 || ContentKindOf(head, headLength) == KIND_OTHER) return 0;
    std::vector<unsigned char> bytes(head, head + headLength);
    if (headLength < size) {
        bytes.resize(size);
        if (DosSeek(folder, dataPos, SEEK_SET) != 0 || DosRead(folder, bytes.data(), size) != size) return 0;
    }
    DocumentText made = CachedDocumentText(bytes.data(), bytes.size(), ProfileTextOptions());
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

// The documents waiting for their text, and whether a worker is at them.
std::mutex cacheJobsLock;
std::condition_variable cacheJobsDone;
std::deque<CacheJob> cacheJobs;
bool cacheWorkerRunning = false;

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

// One worker at a time takes the jobs in turn and ends when none is left.
void CacheWorker(TextOptions options)
{
    std::unique_lock<std::mutex> lock(cacheJobsLock);
    while (!cacheJobs.empty()) {
        CacheJob job = cacheJobs.front();
        lock.unlock();
        MakeCachedText(job, options);
        lock.lock();
        cacheJobs.pop_front();
    }
    cacheWorkerRunning = false;
    cacheJobsDone.notify_all();
}

}  // namespace

void FillTextCacheLater(const char* folderPath, DWORD dataPos, DWORD size)
{
    if (size == 0) return;
    std::lock_guard<std::mutex> lock(cacheJobsLock);
    cacheJobs.push_back({folderPath, dataPos, size});
    if (cacheWorkerRunning) return;
    cacheWorkerRunning = true;
    // The options are read here: the profile belongs to the window's thread.
    std::thread(CacheWorker, ProfileTextOptions()).detach();
}

void WaitForTextCache()
{
    std::unique_lock<std::mutex> lock(cacheJobsLock);
    cacheJobsDone.wait(lock, [] { return !cacheWorkerRunning; });
}
