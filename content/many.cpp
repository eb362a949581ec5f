// The text of many documents at once, one worker per core: each takes the
// next document, reads its bytes through the caller, makes (or finds) its
// text and hands it back under one lock. Poppler documents and Tesseract
// engines belong to the worker that made them.
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

#include "content/contentint.h"

size_t MakeManyDocumentTexts(size_t count,
                             const std::function<int(size_t, std::vector<unsigned char>*)>& readBytes,
                             const std::function<void(size_t, const DocumentText&)>& receive,
                             const TextOptions& options, const std::atomic<int>* cancel)
{
    auto textOf = [&](size_t i) {
        std::vector<unsigned char> bytes;
        errno = 0;
        if (readBytes(i, &bytes)) return CachedDocumentText(bytes.data(), bytes.size(), options);
        int error = errno;
        return FailedDocumentText(KIND_OTHER, TEXT_FAILURE_UNREAD, error, "unreadable");
    };
    return MakeManyTexts(count, textOf, receive, options, cancel);
}

size_t MakeManyTexts(size_t count, const std::function<DocumentText(size_t)>& textOf,
                     const std::function<void(size_t, const DocumentText&)>& receive, const TextOptions& options,
                     const std::atomic<int>* cancel)
{
    std::atomic<size_t> next{0};
    std::mutex receiving;
    size_t received = 0;
    auto work = [&]() {
        for (;;) {
            if (cancel && cancel->load()) return;
            size_t i = next++;
            if (i >= count) return;
            DocumentText text = textOf(i);
            std::lock_guard<std::mutex> lock(receiving);
            receive(i, text);
            received++;
        }
    };
    size_t threads = std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    // Each worker spends at most one document's budget at a time, so the
    // workers together stay within the total: no more of them than it
    // holds documents' texts.
    long budgets = options.budget.maxTotalTextMiB / std::max(1L, options.budget.maxTextMiB);
    threads = std::min(threads, (size_t)std::max(1L, budgets));
    if (threads > count) threads = count;
    std::vector<std::thread> pool;
    // A host that refuses more threads gets the work done by fewer.
    try {
        for (size_t t = 1; t < threads; t++) pool.emplace_back(work);
    } catch (...) {
    }
    // The calling thread works too, so one document needs no thread at all.
    if (count > 0) work();
    for (std::thread& t : pool) t.join();
    return received;
}
