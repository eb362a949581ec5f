// The budget of one document's text as the readers spend it: its pages,
// the pixels of each image, its seconds and the size of its text, and the
// words that say where a text was cut.
#include <algorithm>

#include "content/contentint.h"

TextWork StartTextWork(const TextOptions& options)
{
    LogDocumentMessages(options);
    TextWork work;
    work.budget = options.budget;
    work.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1L, work.budget.maxSeconds));
    work.textCap = (size_t)std::max(1L, work.budget.maxTextMiB) << 20;
    return work;
}

int TextTimeUp(const TextWork& work)
{
    return std::chrono::steady_clock::now() >= work.deadline;
}

int PixelsWithin(long long width, long long height, const TextWork& work)
{
    if (width <= 0 || height <= 0) return 1;
    // Each side alone is held to the bound first, so the product cannot
    // overflow.
    long long most = (long long)work.budget.maxMegapixels * 1000000;
    return width <= most && height <= most && width * height <= most;
}

int AppendWithin(std::string* text, const char* piece, size_t length, const TextWork& work)
{
    size_t room = text->size() < work.textCap ? work.textCap - text->size() : 0;
    if (length <= room) {
        text->append(piece, length);
        return 1;
    }
    // Cut at a character boundary, so the text stays UTF-8.
    size_t n = room;
    while (n > 0 && ((unsigned char)piece[n] & 0xC0) == 0x80) n--;
    text->append(piece, n);
    return 0;
}

int AppendWithin(std::string* text, const std::string& piece, const TextWork& work)
{
    return AppendWithin(text, piece.data(), piece.size(), work);
}

std::string Thousands(long long n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return n < 0 ? "-" + out : out;
}

std::string PagesNote(const TextWork& work)
{
    return "text cut at " + Thousands(work.budget.maxPages) + " pages";
}

std::string SecondsNote(const TextWork& work)
{
    return "text cut after " + Thousands(work.budget.maxSeconds) + " seconds";
}

std::string SizeNote(const TextWork& work)
{
    return "text cut at " + Thousands(work.budget.maxTextMiB) + " MiB";
}

std::string PixelsNote(long long width, long long height, const TextWork& work)
{
    return "text cut at an image of " + Thousands(width) + " x " + Thousands(height) + " pixels (more than " +
           Thousands(work.budget.maxMegapixels) + " megapixels)";
}

std::string TooLargeReason(const std::string& note)
{
    return "too large: " + (note.compare(0, 9, "text cut ") == 0 ? note.substr(9) : note);
}

void FailText(DocumentText* out, int failure, const std::string& reason)
{
    out->status = TEXT_FAILED;
    out->failure = failure;
    out->reason = reason;
    out->text.clear();
    out->note.clear();
}

void CutText(DocumentText* out, const std::string& note)
{
    bool any = out->text.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
    if (any) {
        out->status = TEXT_MADE;
        out->note = note;
        return;
    }
    // Nothing was made before the bound: "too large: after 300 seconds".
    FailText(out, TEXT_FAILURE_TOO_LARGE, TooLargeReason(note));
}
