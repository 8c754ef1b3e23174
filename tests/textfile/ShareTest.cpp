/*
 * Checks how a rewrite keeps two stations on a shared file system apart when their byte-range
 * locks cannot. Station passes real calls through, but rewrites the file-system type that fstatfs
 * reports and makes every byte-range lock succeed, so the lock file beside the target is the only
 * thing that can refuse a second station. LosingStation adds a rename that deletes the file and
 * then fails. The tests cover the lock file's life from open to commit, removal of stale locks,
 * reporting a name lost in the rename, and reading NFS mount lines for local lock options.
 */
#include "engine/system/FileSystemKind.h"
#include "engine/textfile/ShareLock.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

const std::string former = "one\r\ntwo\r\n";
const std::string lockName = ".f.txt.fr-lock";

/// A station on a FUSE share: its byte-range locks keep nobody else out, so a second
/// station's lock always succeeds.
class Station : public FaultySystemCalls {
public:
    // Keeps the real statistics but overwrites the type field after the call, so the code under
    // test takes the file for one on a share whatever disk the temporary folder is on.
    int fstatfs(int fd, struct statfs* info) override {
        const int result = FaultySystemCalls::fstatfs(fd, info);
        info->f_type = 0x65735546;
        return result;
    }
    // Reports success without locking anything, so two stations in one process both get the
    // byte-range lock.
    int fcntlLock(int, int, struct flock*) override { return 0; }
};

/// A station whose share goes away in the middle of a rename that moved the file aside.
class LosingStation : public Station {
public:
    explicit LosingStation(std::string file) : file_(std::move(file)) {}
    // Deletes the file before failing with ENOTCONN: the name is gone and only the temporary with
    // the new content is left.
    int renameat(int, const char*, int, const char*) override {
        fs::remove(file_);
        errno = ENOTCONN;
        return -1;
    }

private:
    std::string file_;
};

// Lists every entry, hidden ones included, so a leftover lock file or temporary shows up in the
// set.
std::set<std::string> entries(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ShareLock, KeepsASecondStationOutUntilTheFirstHasCommitted) {
    TempDir dir;
    dir.create("f.txt", former);
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    Station one;
    Station two;
    FileUnderTest first((dir / "f.txt").string(), one);
    first.file.OPEN(0x22);
    ASSERT_EQ(first.error.ErrorCode, 0);
    // The lock file exists from the open onward, before anything is read or written.
    EXPECT_TRUE(fs::exists(dir / lockName));

    FileUnderTest second((dir / "f.txt").string(), two);
    second.file.OPEN(0x22);
    EXPECT_EQ(second.error.ErrorCode, 5) << "as another copy's lock makes it on a local disk";

    std::int32_t endCode = 0;
    first.readAll(endCode);
    EXPECT_EQ(first.rewrite({"ONE", "TWO"}), 0);
    EXPECT_EQ(dir.readBack("f.txt"), "ONE\r\nTWO\r\n");
    EXPECT_EQ(entries(dir), std::set<std::string>{"f.txt"}) << "the lock file goes";
    // The first station's commit removed its lock file, so this open goes through and its rewrite
    // replaces the first station's content.
    EXPECT_EQ(second.readAndRewrite({"THREE"}), 0);
    EXPECT_EQ(dir.readBack("f.txt"), "THREE\r\n");
}

TEST(ShareLock, AStaleLockIsRemovedAndAFreshOneOfAnotherHostKept) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    struct Case {
        const char* what;
        std::string text;
        std::time_t age;
        bool stale;
    };
    // The age is in seconds. 11 * 60 seconds is eleven minutes, the age that the third case calls
    // older than any run. The first case names this host with process number 999999999, which it
    // expects no running process to have.
    const Case cases[] = {
        {"a process of this host that is gone", std::string("fr ") + host + " 999999999 0\n", 0,
         true},
        {"another host's, fresh", "fr elsewhere 1 0\n", 0, false},
        {"another host's, older than any run", "fr elsewhere 1 0\n", 11 * 60, true},
        {"not a lock fr wrote, fresh", "something else\n", 0, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.create("f.txt", former);
        dir.create(lockName, c.text);
        // Sets both access and modification times back by the case's age, so an age of 0 leaves
        // the lock as fresh as now.
        const std::time_t then = std::time(nullptr) - c.age;
        const struct timespec times[2] = {{then, 0}, {then, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / lockName).c_str(), times, 0), 0);
        Station station;
        FileUnderTest f((dir / "f.txt").string(), station);
        f.file.OPEN(0x22);
        // A lock judged stale is removed and the open goes on with code 0, while a kept lock
        // refuses the open with code 5.
        EXPECT_EQ(f.error.ErrorCode, c.stale ? 0 : 5) << c.what;
        f.file.CLOSE();
        EXPECT_EQ(fs::exists(dir / lockName), !c.stale) << c.what;
    }
}

// On FUSE the file is closed before the rename, so that the share does not move it aside;
// where the rename fails and the name is gone, the message says so and the new content stays.
TEST(ShareRename, ANameLostWithTheRenameIsReportedAndTheNewContentKept) {
    TempDir dir;
    dir.create("f.txt", former);
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    LosingStation station((dir / "f.txt").string());
    FileUnderTest f((dir / "f.txt").string(), station);
    EXPECT_EQ(f.readAndRewrite({"NEW"}), 2);
    // The failing rename removed the file, so one entry should remain: the temporary holding the
    // new content.
    std::set<std::string> left = entries(dir);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(dir.readBack(*left.begin()), "NEW\r\n") << *left.begin();
}

TEST(FileSystemKind, NfsLocksStayLocalOnlyWithLocalLockOptions) {
    // Device 0:53 matches the mount line's major:minor field. The last check passes 0:54, which
    // matches no line and gives false despite local_lock=all.
    const dev_t device = makedev(0, 53);
    const auto line = [](const std::string& options) {
        return "40 25 0:53 / /mnt/share rw,relatime shared:1 - nfs4 server:/export " + options +
               "\n";
    };
    EXPECT_TRUE(nfsLocksStayLocal(line("rw,vers=4.2,local_lock=all,addr=1.2.3.4"), device));
    EXPECT_TRUE(nfsLocksStayLocal(line("rw,local_lock=posix"), device));
    EXPECT_FALSE(nfsLocksStayLocal(line("rw,vers=4.2,local_lock=none,addr=1.2.3.4"), device));
    EXPECT_FALSE(nfsLocksStayLocal(line("rw,local_lock=all"), makedev(0, 54))) << "another mount";
}

} // namespace
} // namespace fr::test
