// The title a scanned letter gives itself: its subject line ("Re:",
// "Betreff:", "Objet :"), else the first line of its text that reads as a
// title rather than as a date, an address, a greeting or a scrap of the
// letterhead.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "platform/kernel/text.h"

namespace {

// What a subject line begins with, folded; a "." and blanks may follow,
// then the colon.
const char* const kSubjectKeys[] = {"re",    "subject",  "subj",   "betreff", "betr",
                                    "objet", "concerne", "asunto", "oggetto", "onderwerp"};

// First words of the lines of an address block, a letterhead's contact
// lines and a page's footer, folded and without their "." or ":".
const char* const kAddressWords[] = {
    "herrn",    "herr",   "frau",   "mr",      "mrs",       "ms",        "miss",         "mme",   "mlle",
    "monsieur", "m",      "tel",    "telefon", "telephone", "téléphone", "phone",        "fax",   "telefax",
    "mobil",    "mobile", "e-mail", "email",   "web",       "iban",      "bic",          "swift", "postfach",
    "p.o",      "bp",     "page",   "seite",   "ust-idnr",  "vat",       "steuernummer",
};

// A line split into its characters, blanks run together and trimmed.
std::vector<uint32_t> CharsOf(const std::string& line)
{
    std::vector<uint32_t> chars;
    for (size_t at = 0; at < line.size();) {
        size_t length;
        uint32_t c = TextCharAt(line.data() + at, line.size() - at, &length);
        at += length;
        // Control characters, a zero byte among them, stand for blanks.
        bool blank = c <= ' ' || c == 0x7F || c == 0xA0;
        if (blank && (chars.empty() || chars.back() == ' ')) continue;
        chars.push_back(blank ? ' ' : c);
    }
    if (!chars.empty() && chars.back() == ' ') chars.pop_back();
    return chars;
}

std::string Utf8Of(const std::vector<uint32_t>& chars, size_t from = 0)
{
    std::string out;
    for (size_t i = from; i < chars.size(); i++) TextAppendUtf8(chars[i], &out);
    return out;
}

bool IsDigit(uint32_t c)
{
    return c >= '0' && c <= '9';
}

// The words of a line, folded.
std::vector<std::string> FoldedWords(const std::vector<uint32_t>& chars)
{
    std::vector<std::string> words(1);
    for (uint32_t c : chars) {
        if (c == ' ') {
            words.emplace_back();
        } else {
            TextAppendUtf8(TextFoldCase(c), &words.back());
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// Where the subject begins after a subject key at the line's start, or 0.
size_t AfterSubjectKey(const std::vector<uint32_t>& chars)
{
    for (const char* key : kSubjectKeys) {
        size_t i = 0, n = std::strlen(key);
        while (i < n && i < chars.size() && TextFoldCase(chars[i]) == (uint32_t)key[i]) i++;
        if (i < n) continue;
        if (i < chars.size() && chars[i] == '.') i++;
        if (i < chars.size() && chars[i] == ' ') i++;
        if (i < chars.size() && chars[i] == ':') return i + 1;
    }
    return 0;
}

// A word of `least` to `most` digits and nothing else.
bool IsDigitsWord(const std::string& word, size_t least, size_t most)
{
    if (word.size() < least || word.size() > most) return false;
    for (char c : word)
        if (!IsDigit((unsigned char)c)) return false;
    return true;
}

// A house number: digits and at most one letter ("12", "12a").
bool IsHouseNumber(const std::string& word)
{
    size_t digits = 0;
    while (digits < word.size() && IsDigit((unsigned char)word[digits])) digits++;
    return digits >= 1 && digits <= 4 && word.size() - digits <= 1;
}

bool EndsWith(const std::string& word, const char* tail)
{
    size_t n = std::strlen(tail);
    return word.size() >= n && word.compare(word.size() - n, n, tail) == 0;
}

// A street's name ends so: "Hauptstraße", "Lindenweg", "Main Street".
bool IsStreetWord(const std::string& word)
{
    static const char* const tails[] = {"straße", "strasse", "str.", "str",  "weg",  "gasse",
                                        "platz",  "allee",   "ring", "damm", "ufer", "street",
                                        "road",   "avenue",  "lane", "drive"};
    for (const char* tail : tails)
        if (EndsWith(word, tail)) return true;
    return false;
}

// What follows the number in a French street: "12 rue de la Paix".
bool IsFrenchStreetWord(const std::string& word)
{
    static const char* const words[] = {"rue",    "avenue", "av.",     "boulevard", "bd",    "place",
                                        "chemin", "allée",  "impasse", "quai",      "cours", "route"};
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

// A postcode and its town ("50667 Köln", "D-50667 Köln", "75001 Paris"),
// a street and its number ("Hauptstraße 12", "12 Main Street", "12 rue de
// la Paix"), or a contact, bank or footer line.
bool IsAddressLine(const std::vector<uint32_t>& chars)
{
    std::string text = Utf8Of(chars);
    if (text.find('@') != std::string::npos || text.find("www.") != std::string::npos ||
        text.find("://") != std::string::npos)
        return true;
    std::vector<std::string> words = FoldedWords(chars);
    std::string first = words[0];
    while (!first.empty() && (first.back() == '.' || first.back() == ':')) first.pop_back();
    for (const char* w : kAddressWords)
        if (first == w) return true;
    std::string code = first.size() > 2 && first[1] == '-' ? first.substr(2) : first;
    if (words.size() > 1 && IsDigitsWord(code, 4, 5)) return true;
    size_t n = words.size();
    if (n > 1 && IsHouseNumber(words[n - 1]) && IsStreetWord(words[n - 2])) return true;
    return n > 1 && IsHouseNumber(words[0]) && (IsFrenchStreetWord(words[1]) || IsStreetWord(words[n - 1]));
}

// 3 to 80 characters, most of them letters and a word of three at least;
// no greeting or label (a line ending in "," or ":"), no date, no address.
bool ReadsAsTitle(const std::vector<uint32_t>& chars)
{
    if (chars.size() < 3 || chars.size() > 80) return false;
    if (chars.back() == ',' || chars.back() == ':') return false;
    size_t letters = 0, others = 0, run = 0, longest = 0;
    for (uint32_t c : chars) {
        bool letter = TextIsLetter(c);
        letters += letter;
        others += !letter && c != ' ';
        run = letter ? run + 1 : 0;
        if (run > longest) longest = run;
    }
    if (longest < 3 || letters * 5 < (letters + others) * 3) return false;
    std::string text = Utf8Of(chars);
    TextDateRules anyDate = {};
    anyDate.today.tm_year = 255;
    struct tm date;
    if (FindTextDate(text.data(), text.size(), anyDate, &date)) return false;
    return !IsAddressLine(chars);
}

void CutInto(const std::string& value, char* title, size_t room)
{
    size_t length = TextCutLength(value.data(), value.size(), room - 1, room - 1);
    std::memcpy(title, value.data(), length);
    title[length] = 0;
}

std::vector<std::vector<uint32_t>> LinesOf(const char* text, size_t length)
{
    std::vector<std::vector<uint32_t>> lines;
    const char* end = text + length;
    for (const char* p = text; p < end;) {
        const char* eol = (const char*)std::memchr(p, '\n', (size_t)(end - p));
        if (!eol) eol = end;
        lines.push_back(CharsOf(std::string(p, eol)));
        p = eol + 1;
    }
    return lines;
}

// The subject a subject line names: the rest of the line, or the next line
// when the key stands alone.
bool SubjectLine(const std::vector<std::vector<uint32_t>>& lines, std::string* subject)
{
    for (size_t i = 0; i < lines.size(); i++) {
        size_t from = AfterSubjectKey(lines[i]);
        if (!from) continue;
        std::string rest = Utf8Of(lines[i], from);
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (rest.empty() && i + 1 < lines.size()) rest = Utf8Of(lines[i + 1]);
        if (rest.empty()) continue;
        *subject = rest;
        return true;
    }
    return false;
}

}  // namespace

bool FindTextTitle(const char* text, size_t length, char* title, size_t room)
{
    title[0] = 0;
    if (room < 2) return false;
    std::vector<std::vector<uint32_t>> lines = LinesOf(text, length);
    std::string found;
    if (!SubjectLine(lines, &found)) {
        for (const std::vector<uint32_t>& line : lines) {
            if (!ReadsAsTitle(line)) continue;
            found = Utf8Of(line);
            break;
        }
    }
    if (found.empty()) return false;
    CutInto(found, title, room);
    return true;
}
