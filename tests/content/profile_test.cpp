// The keys of [KOV] that set the OCR languages and the cache's bound.
#include <gtest/gtest.h>

#include "content/content.h"
#include "fixtures.h"

namespace {

// A row pairs the lines put below the section header with the languages and the cache bound that
// must come out of them.
struct ProfileCase {
    const char* name;
    const char* keys;  // the lines of [KOV]
    const char* languages;
    long mib;
};

// gtest finds this by argument-dependent lookup and prints the row's name in its messages; without
// it the struct would be shown as raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileKeys : public ::testing::TestWithParam<ProfileCase> {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("content-profile");
    }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    std::string dir;
};

TEST_P(ProfileKeys, SetTheOptions)
{
    const ProfileCase& c = GetParam();
    // The header line is written here, so a row with no keys still gives a file with an empty
    // section. Rows end their own lines with CR LF.
    WriteFile(dir + "/WIN.INI", std::string("[KOV]\r\n") + c.keys);
    // Must be set before the options are read and stay in scope until then; its destructor ends
    // the setting with the test.
    ScopedEnv profile("QUORVANE_WININI", (dir + "/WIN.INI").c_str());
    TextOptions options = ProfileTextOptions();
    EXPECT_EQ(options.ocrLanguages, c.languages);
    EXPECT_EQ(options.cacheMiB, c.mib);
    EXPECT_EQ(options.cacheDir, "");
}

// A value that can't be used falls back to its default, "eng" or 512, while a number too large is
// held at the bound: 99999999999 gives 1L << 20, that is 1048576. Zero is a value of its own and
// stays 0, unlike -5, which gives 512.
INSTANTIATE_TEST_SUITE_P(
    Keys, ProfileKeys,
    ::testing::Values(ProfileCase{"none", "", "eng", 512},
                      ProfileCase{"both", "OcrLanguages=eng+deu\r\nTextCacheMiB=64\r\n", "eng+deu", 64},
                      ProfileCase{"any case of key", "ocrlanguages=chi_sim\r\ntextcachemib=0\r\n", "chi_sim",
                                  0},
                      ProfileCase{"a path is no language", "OcrLanguages=../../tmp/x\r\n", "eng", 512},
                      ProfileCase{"dangling plus", "OcrLanguages=eng+\r\n", "eng", 512},
                      ProfileCase{"blank language", "OcrLanguages=\r\n", "eng", 512},
                      ProfileCase{"negative bound", "TextCacheMiB=-5\r\n", "eng", 512},
                      ProfileCase{"no number", "TextCacheMiB=lots\r\n", "eng", 512},
                      ProfileCase{"huge bound", "TextCacheMiB=99999999999\r\n", "eng", 1L << 20}));

}  // namespace

namespace {

struct BudgetCase {
    const char* name;
    const char* keys;
    // The rows fill this by position, so a change in the order of TextBudget's fields would shift
    // the expected numbers.
    TextBudget budget;
};

void PrintTo(const BudgetCase& c, std::ostream* os)
{
    *os << c.name;
}

class BudgetKeys : public ::testing::TestWithParam<BudgetCase> {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("content-budget");
    }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    std::string dir;
};

TEST_P(BudgetKeys, SetTheBudget)
{
    const BudgetCase& c = GetParam();
    WriteFile(dir + "/WIN.INI", std::string("[KOV]\r\n") + c.keys);
    ScopedEnv profile("QUORVANE_WININI", (dir + "/WIN.INI").c_str());
    TextBudget got = ProfileTextOptions().budget;
    // Compared field by field, so that a failure names the bound that is off.
    EXPECT_EQ(got.maxPages, c.budget.maxPages);
    EXPECT_EQ(got.maxMegapixels, c.budget.maxMegapixels);
    EXPECT_EQ(got.maxSeconds, c.budget.maxSeconds);
    EXPECT_EQ(got.maxTextMiB, c.budget.maxTextMiB);
    EXPECT_EQ(got.maxTotalTextMiB, c.budget.maxTotalTextMiB);
}

// Unlike the cache bound, a zero here gives the default back: TextMaxPages=0 leaves 2000. "12x" is
// refused whole and not read as 12. Huge values are held, 99999999999 pages at 1000000 and
// 99999999 megapixels at 100000, while the bounds that no key names keep 300, 64 and 256.
INSTANTIATE_TEST_SUITE_P(
    Keys, BudgetKeys,
    ::testing::Values(BudgetCase{"none", "", {2000, 100, 300, 64, 256}},
                      BudgetCase{"all raised",
                                 "TextMaxPages=10000\r\nTextMaxMegapixels=400\r\nTextMaxSeconds=3600\r\n"
                                 "TextMaxMiB=256\r\nTextMaxTotalMiB=2048\r\n",
                                 {10000, 400, 3600, 256, 2048}},
                      BudgetCase{"zero is no bound", "TextMaxPages=0\r\nTextMaxSeconds=0\r\n", {2000, 100, 300, 64, 256}},
                      BudgetCase{"no number", "TextMaxMiB=lots\r\nTextMaxMegapixels=12x\r\n", {2000, 100, 300, 64, 256}},
                      BudgetCase{"huge values held", "TextMaxPages=99999999999\r\nTextMaxMegapixels=99999999\r\n",
                                 {1000000, 100000, 300, 64, 256}}));

}  // namespace
