// Which words of a line a word query found: the line split into words as
// the index splits a text, each compared in the form the index keeps it.
#include <xapian.h>

#include <algorithm>

#include "search/search.h"

namespace {

bool Holds(const std::vector<std::string>& terms, const std::string& term)
{
    return std::find(terms.begin(), terms.end(), term) != terms.end();
}

// The runs of word characters of the line, by their bytes.
std::vector<MarkedSpan> LineWords(const char* line, size_t length)
{
    std::vector<MarkedSpan> words;
    Xapian::Utf8Iterator end;
    bool inWord = false;
    size_t begin = 0;
    for (Xapian::Utf8Iterator c(line, length); c != end; ++c) {
        size_t at = (size_t)(c.raw() - line);
        bool word = Xapian::Unicode::is_wordchar(*c);
        if (word && !inWord) begin = at;
        if (!word && inWord) words.push_back({begin, at - begin});
        inWord = word;
    }
    if (inWord) words.push_back({begin, length - begin});
    return words;
}

}  // namespace

bool NoMarks(const WordMarks& marks)
{
    return marks.words.empty() && marks.stems.empty() && marks.beginning.empty();
}

std::vector<MarkedSpan> MarkedWords(const char* line, size_t length, const WordMarks& marks)
{
    std::vector<MarkedSpan> marked;
    if (NoMarks(marks)) return marked;
    std::vector<MarkedSpan> spans = LineWords(line, length);
    std::vector<std::string> words, folded, stems;
    for (const MarkedSpan& s : spans) words.emplace_back(line + s.begin, s.length);
    WordForms(words, &folded, &stems);
    for (size_t i = 0; i < spans.size(); i++)
        if (Holds(marks.words, folded[i]) || Holds(marks.stems, stems[i]) ||
            (!marks.beginning.empty() && folded[i].compare(0, marks.beginning.size(), marks.beginning) == 0))
            marked.push_back(spans[i]);
    return marked;
}
