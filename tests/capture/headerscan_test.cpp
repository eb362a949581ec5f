// The header readers pass over long lines in large steps; whatever the mix
// of line feeds, carriage returns and long runs, and wherever the reads of
// the file begin and end, they must find what a line-by-line reading finds.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture_fixture.h"

namespace {

// The lines as they are defined: CR ends a line, LF ends one unless it
// follows a CR (then it is dropped), 127 characters make a line, a last
// unended line is none.
std::vector<std::string> ModelLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    char previous = 0;
    for (char c : bytes) {
        bool afterReturn = previous == '\r';
        previous = c;
        if (c == '\n' && afterReturn) continue;
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line += c;
        if (line.size() == 127) {
            lines.push_back(line);
            line.clear();
        }
    }
    return lines;
}

std::string ModelValue(const std::string& line, size_t width)
{
    size_t at = line.find(':') + 1;
    while (at < line.size() && line[at] == ' ') at++;
    std::string value = line.substr(at, width);
    value.resize(width, ' ');
    return value.substr(0, value.find('\0'));
}

std::string ModelField(const std::vector<std::string>& lines, const std::string& key, size_t width,
                       size_t limit)
{
    for (size_t i = 0; i < lines.size() && (limit == 0 || i < limit); i++)
        if (lines[i].compare(0, key.size(), key) == 0) return ModelValue(lines[i], width);
    return "";
}

// Text made of header lines, words, line ends of every kind and long runs.
std::string Mixed(std::mt19937& random, size_t size)
{
    const char* pieces[] = {"To: a b", "From:  c", "Subject: d", "Subj: e", "To",   ":",
                            "word ",   "\n",       "\r",         "\r\n",    "\n\r", "\n\n\n\n"};
    std::string s;
    while (s.size() < size) {
        unsigned pick = random() % 16;
        if (pick < 12) {
            s += pieces[pick];
        } else {
            size_t run = random() % 400;
            for (size_t i = 0; i < run; i++) s += (char)('a' + random() % 26);
        }
    }
    return s;
}

TEST_F(ScratchFiles, ReadersFindWhatLineByLineReadingFinds)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 40; round++) {
        size_t size = round < 20 ? random() % 4000 : HEADER_CHUNK - 2000 + random() % 4000;
        std::string text = Mixed(random, size);
        // Most rounds hide the headers deep in the file, past the first lines;
        // some have headers only there, among capitals that begin no key line.
        if (round % 3) text = std::string(random() % 3000, 'x') + "\n" + text;
        if (round % 4 == 0) {
            std::string sparse;
            while (sparse.size() < size) {
                size_t run = random() % 300;
                for (size_t i = 0; i < run; i++) sparse += "abcTFS \n"[random() % 8];
                sparse += "\r\n\n"[random() % 3];
            }
            for (const char* header : {"To: deep", "From: deep", "Subject: deep"})
                sparse.insert(random() % sparse.size(), std::string("\r") + header);
            text = sparse;
        }

        std::vector<std::string> lines = ModelLines(text);
        std::string subject = ModelField(lines, "Subject:", 40, HEADER_LINE_LIMIT);
        if (subject.empty()) subject = ModelField(lines, "Subj:", 40, HEADER_LINE_LIMIT);
        DosStream* s = Open(Write("t.txt", text));
        EmptyFields();
        ReadTextFields(s);
        DosStreamClose(s);
        EXPECT_EQ(pendingAdd.to, ModelField(lines, "To:", 20, 0)) << round;
        EXPECT_EQ(pendingAdd.from, ModelField(lines, "From:", 20, 0)) << round;
        EXPECT_EQ(pendingAdd.subject, subject) << round;

        std::string mail = "\x03\n" + text;
        std::vector<std::string> fromTwo = ModelLines(text);
        std::vector<std::string> fromZero = ModelLines(mail);
        s = Open(Write("m.txt", mail));
        BYTE marker[2];
        ASSERT_EQ(DosRead(s, marker, 2), 2u);
        EmptyFields();
        ReadMailFields(s);
        DosStreamClose(s);
        EXPECT_EQ(pendingAdd.to, ModelField(fromTwo, "To:", 20, 0)) << round;
        EXPECT_EQ(pendingAdd.from, ModelField(fromZero, "From:", 20, 0)) << round;
        EXPECT_EQ(pendingAdd.subject, ModelField(fromZero, "Subject:", 40, 0)) << round;

        s = Open(Write("t.txt", text));
        auto file = std::make_unique<HeaderFile>();
        BindHeaderFile(file.get(), s);
        char line[HEADER_LINE_ROOM];
        size_t n = 0;
        while (ReadHeaderLine(file.get(), line, sizeof line)) {
            ASSERT_LT(n, lines.size()) << round;
            ASSERT_EQ(line, lines[n].substr(0, lines[n].find('\0'))) << round << " line " << n;
            n++;
        }
        EXPECT_EQ(n, lines.size()) << round;
        DosStreamClose(s);
    }
}

}  // namespace
