// The POSIX side of the save: permission bits, symbolic links, and the
// in-place write where the folder takes no new files.
#include "motion/PositionFile.h"

#include "FailingSave.h"
#include "PositionExample.h"
#include "TempFolder.h"

#include <cerrno>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
bool g_refuseFchmod = false;
} // namespace

// fchmod for this test program: the real call, unless a test plays a file
// system that refuses to set permission bits.
extern "C" int fchmod(int fd, mode_t mode) noexcept {
    if (g_refuseFchmod) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fchmod, fd, mode));
}

namespace steprig::test {
namespace {

TEST(PositionFileSavePosix, ReplacingKeepsPermissionBits) {
    TempFolder dir;
    const std::string path = dir.Path("pos.txt");
    WriteBytes(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(WritePositionFile(path, kExample), SaveStatus::Ok);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(path), kExampleBytes);
}

TEST(PositionFileSavePosix, WritesThroughSymbolicLink) {
    TempFolder dir;
    const std::string real = dir.Path("real.txt");
    const std::string link = dir.Path("link.txt");
    WriteBytes(real, "old");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(WritePositionFile(link, kExample), SaveStatus::Ok);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(real), kExampleBytes);
}

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// A file system without permission bits refuses fchmod; the save still goes
// through and leaves no open file or temporary behind.
TEST(PositionFileSavePosix, RefusedPermissionBitsStillSaveAndLeaveNoOpenFileOrTemporary) {
    TempFolder dir;
    const std::string path = dir.Path("pos.txt");
    WriteBytes(path, "old");
    const int before = OpenDescriptors();
    g_refuseFchmod = true;
    const SaveStatus status = WritePositionFile(path, kExample);
    g_refuseFchmod = false;
    EXPECT_EQ(status, SaveStatus::Ok);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(ReadBytes(path), kExampleBytes);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pos.txt"});
}

// A folder that takes no new files, holding a file the user may write. Root
// may write anywhere, so the save runs in a child process that has given up
// root; the folder and the file belong to the parent.
struct InPlaceCase {
    const char* name;
    mode_t fileMode; // 0: no file
    bool failWrites;
    SaveStatus expected;
    const char* contents; // afterwards
};

SaveStatus SaveAsOtherUser(const std::string& path, bool failWrites) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        if (failWrites) {
            FailingSave failing(path);
            _exit(static_cast<int>(WritePositionFile(path, kExample)));
        }
        _exit(static_cast<int>(WritePositionFile(path, kExample)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 100) << "cannot give up root";
    return static_cast<SaveStatus>(WEXITSTATUS(status));
}

TEST(PositionFileSavePosix, ClosedFolderIsWrittenInPlace) {
    const InPlaceCase cases[] = {
        {"writableFile", 0666, false, SaveStatus::Ok, kExampleBytes},
        {"readOnlyFile", 0444, false, SaveStatus::CantCreate, "a longer old text\r\n"},
        {"noFile", 0, false, SaveStatus::CantCreate, ""},
        {"writesFail", 0666, true, SaveStatus::CantWrite, nullptr},
    };
    for (const InPlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.Path("pos.txt");
        struct stat before {};
        if (c.fileMode) {
            WriteBytes(path, "a longer old text\r\n");
            ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
            ASSERT_EQ(stat(path.c_str(), &before), 0);
        }
        ASSERT_EQ(chmod(dir.Root().c_str(), 0555), 0);

        EXPECT_EQ(SaveAsOtherUser(path, c.failWrites), c.expected);

        ASSERT_EQ(chmod(dir.Root().c_str(), 0755), 0);
        EXPECT_EQ(dir.Entries(),
                  c.fileMode ? std::vector<std::string>{"pos.txt"} : std::vector<std::string>{});
        if (c.contents) {
            EXPECT_EQ(ReadBytes(path), c.contents);
        }
        struct stat after {};
        if (c.fileMode && stat(path.c_str(), &after) == 0) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        }
    }
}

} // namespace
} // namespace steprig::test
