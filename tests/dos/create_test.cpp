// Exclusive create and its three causes of failure.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>

#include "platform/dos/dos.h"
#include "tests/support/files.h"

namespace {

// Checks that DosCreateNew makes a file where no name exists yet and sorts its failures into three
// codes: the name exists, too many open files, and other. Each case works in a scratch directory
// made for it and removed afterwards. Two results are read together, the returned code and the
// stored descriptor, which must be -1 after a failure.
class CreateNew : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("platform");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    std::string dir;
};

TEST_F(CreateNew, MakesAFileForReadingAndWriting)
{
    std::string path = dir + "/BUDGET.DOC";
    int fd = -1;
    // The umask takes bits off a new file's mode, so it is pinned to make the 0644 below hold on
    // any host.
    mode_t mask = umask(022);
    ASSERT_EQ(DosCreateNew(path.c_str(), &fd), DOS_CREATE_OK);
    umask(mask);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "abc", 3), 3);
    char back[3];
    EXPECT_EQ(pread(fd, back, 3, 0), 3);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a launched program does not inherit it";
    close(fd);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(CreateNew, AnExistingFileIsLeftAlone)
{
    std::string path = dir + "/BUDGET.DOC";
    WriteFile(path, "the user's own");
    // Starts at 7 so that the -1 below must have been stored by the failing call.
    int fd = 7;
    EXPECT_EQ(DosCreateNew(path.c_str(), &fd), DOS_CREATE_EXISTS);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(ReadFile(path), "the user's own");
    std::string link = dir + "/LINK.DOC";
    ASSERT_EQ(symlink((dir + "/nowhere").c_str(), link.c_str()), 0);
    EXPECT_EQ(DosCreateNew(link.c_str(), &fd), DOS_CREATE_EXISTS) << "not through a dangling link";
    EXPECT_FALSE(Exists(dir + "/nowhere"));
}

TEST_F(CreateNew, TooManyOpenFiles)
{
    std::string path = dir + "/BUDGET.DOC";
    // The limit is lowered in a child, since using up the descriptors here would starve later
    // tests. Its exit status is 0 for the right result, 1 for a wrong one and 2 when the limit
    // could not be set.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 16;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
        while (open("/dev/null", O_RDONLY) >= 0) {
        }
        int fd;
        _exit(DosCreateNew(path.c_str(), &fd) == DOS_CREATE_TOO_MANY && fd == -1 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(Exists(path));
}

TEST_F(CreateNew, AnyOtherCause)
{
    WriteFile(dir + "/plain", "x");
    // A missing parent, a plain file used as a directory, and an empty path.
    for (std::string path : {dir + "/no/such/dir/A.DOC", dir + "/plain/A.DOC", std::string()}) {
        int fd;
        EXPECT_EQ(DosCreateNew(path.c_str(), &fd), DOS_CREATE_OTHER) << path;
        EXPECT_EQ(fd, -1);
    }
}

}  // namespace
