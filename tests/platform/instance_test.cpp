// The previous instance's lock.
#include <gtest/gtest.h>

#include <cstring>

#include <cstdlib>
#include <string>

#include "platform/user/instance.h"
#include "tests/support/files.h"

namespace {

// Takes the instance lock twice in one process, under a scratch XDG_RUNTIME_DIR: the first call
// must answer 0, the second must not.
TEST(InstanceTest, ASecondInstanceFindsTheFirstsLock)
{
    std::string runtime = MakeTempDir("platform");
    ASSERT_FALSE(runtime.empty());
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied, since setenv may overwrite the string getenv points to.
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(TakeInstanceLock(), 0u);
    EXPECT_NE(TakeInstanceLock(), 0u);
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    RemoveTree(runtime);
}

}  // namespace
