// The keys of [KOV] that set the OCR languages and the cache's bound.
#include <gtest/gtest.h>

#include "content/content.h"
#include "fixtures.h"

namespace {

// Writes a WIN.INI with the keys of each case into a temporary directory, points the environment
// at it and compares what ProfileTextOptions reads with the expected languages and cache bound.
// Each case carries both its input and its expected values, so a new rule for a key needs only a
// new row.
struct ProfileCase {
    const char* name;
    const char* keys;  // the lines of [KOV]
    const char* languages;
    long mib;
};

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
    WriteFile(dir + "/WIN.INI", std::string("[KOV]\r\n") + c.keys);
    // Must be set before ProfileTextOptions runs and outlive it, as the profile is found through
    // this variable.
    ScopedEnv profile("QUORVANE_WININI", (dir + "/WIN.INI").c_str());
    TextOptions options = ProfileTextOptions();
    EXPECT_EQ(options.ocrLanguages, c.languages);
    EXPECT_EQ(options.cacheMiB, c.mib);
    EXPECT_EQ(options.cacheDir, "");
}

// A missing or unusable value gives the default, eng or 512 MiB. Zero is a valid bound and is
// kept, while a number too large is cut to 1 << 20 = 1048576 MiB instead of falling back.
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
