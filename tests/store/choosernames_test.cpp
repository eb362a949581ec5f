// The choosers' name handling: splitting typed texts, adopting a pattern's
// extension, appending the default extension.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "state/state.h"
#include "store/choosernames.h"

namespace {

// Runs tables of typed names through SplitPath, AdoptSpecExtension and AppendDefaultExtension and
// compares the resulting texts. The split and append tests work on local buffers and pass their
// sizes, so the limits can be tested with deliberately small ones. AdoptSpecExtension instead
// writes to the global optionState, which its test has to set again before each row.
struct SplitCase {
    const char* text;
    const char* directory;
    const char* name;
};

const SplitCase splitCases[] = {
    {"C:/DATA/*.KOV", "C:/DATA/", "*.KOV"},
    {"A:*.TXT", "A:", "*.TXT"},
    {"/*.KOV", "/", "*.KOV"},
    {"*.KOV", "", "*.KOV"},
    {"", "", ""},
    {"LETTERS/", "LETTERS/", ""},
    {"/home/me/docs/*.txt", "/home/me/docs/", "*.txt"},
    {"a:/sub/x:y*.DOC", "a:/sub/x:", "y*.DOC"},  // the last of ":" and "/" counts
    {"OLD.DIR/REPORT", "OLD.DIR/", "REPORT"},
};

TEST(SplitPath, SplitsAfterTheLastColonOrSlash)
{
    for (const SplitCase& c : splitCases) {
        char directory[64];
        char name[64];
        SplitPath(c.text, directory, sizeof directory, name, sizeof name);
        EXPECT_STREQ(c.directory, directory) << c.text;
        EXPECT_STREQ(c.name, name) << c.text;
    }
}

// A room includes the terminator: 5 bytes hold "/hom" and 4 hold "*.D". The split comes before the
// cut, so what the directory loses does not move into the name.
TEST(SplitPath, CutsEachPartToItsRoom)
{
    char directory[5];
    char name[4];
    SplitPath("/home/me/*.DOC", directory, sizeof directory, name, sizeof name);
    EXPECT_STREQ("/hom", directory);
    EXPECT_STREQ("*.D", name);
}

struct AdoptCase {
    const char* pattern;
    const char* extension;  // optionState.addDefaultExtension afterwards, from ".DOC"
};

// A pattern that cannot be adopted leaves the old extension whole, never a shortened new one. The
// last two rows mark the limit: 12 characters with the terminator still fit, 13 do not.
const AdoptCase adoptCases[] = {
    {"*.TXT", ".TXT"},
    {"REPORT.OLD", ".OLD"},
    {"*.*", ".DOC"},
    {"*.T?T", ".DOC"},
    {"LETTER", ".DOC"},
    {"*.", "."},
    {"A.B.C", ".B.C"},           // from the first "."
    {"*.A*.B", ".DOC"},          // a wildcard after the first "."
    {"*.abcdefghijkl", ".DOC"},  // 13 characters do not fit its room
    {"*.abcdefghijk", ".abcdefghijk"},
};

TEST(AdoptSpecExtension, AdoptsAnExtensionWithoutWildcards)
{
    for (const AdoptCase& c : adoptCases) {
        // Without this reset "*.*" would find the ".OLD" adopted from the row before it, and an
        // unchanged extension could not be told from a wrong one.
        std::snprintf(optionState.addDefaultExtension, sizeof optionState.addDefaultExtension, ".DOC");
        AdoptSpecExtension(c.pattern);
        EXPECT_STREQ(c.extension, optionState.addDefaultExtension) << c.pattern;
    }
}

struct AppendCase {
    const char* name;
    const char* extension;
    const char* result;
};

// A dot anywhere in the text counts, even in a directory or at the end, and an empty name becomes
// the bare extension.
const AppendCase appendCases[] = {
    {"REPORT", ".TXT", "REPORT.TXT"},         {"ARCHIVE", ".KOV", "ARCHIVE.KOV"},
    {"REPORT.DOC", ".TXT", "REPORT.DOC"},     {"OLD.DIR/REPORT", ".TXT", "OLD.DIR/REPORT"},
    {"REPORT.", ".TXT", "REPORT."},           {"", ".KOV", ".KOV"},
    {"sub/REPORT", ".DOC", "sub/REPORT.DOC"},
};

TEST(AppendDefaultExtension, AppendsOnlyToANameWithoutADot)
{
    for (const AppendCase& c : appendCases) {
        char name[64];
        std::snprintf(name, sizeof name, "%s", c.name);
        // The result is 1 also when the name has a dot and nothing is appended; 0 is kept for lack
        // of room.
        EXPECT_EQ(1, AppendDefaultExtension(name, sizeof name, c.extension)) << c.name;
        EXPECT_STREQ(c.result, name) << c.name;
    }
}

TEST(AppendDefaultExtension, RefusesWhatWouldNotFitAndKeepsTheName)
{
    // "ARCHIVE.KOV" needs 12 bytes with its terminator and is refused, while "ARCHI.KOV" needs
    // exactly 10.
    char name[10];
    std::snprintf(name, sizeof name, "ARCHIVE");
    EXPECT_EQ(0, AppendDefaultExtension(name, sizeof name, ".KOV"));
    EXPECT_STREQ("ARCHIVE", name);
    std::snprintf(name, sizeof name, "ARCHI");
    EXPECT_EQ(1, AppendDefaultExtension(name, sizeof name, ".KOV"));
    EXPECT_STREQ("ARCHI.KOV", name);
}

}  // namespace
