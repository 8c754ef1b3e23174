/*
 * Tests that a journal for a rewrite in place is played back only when it can be trusted. Each
 * stranger in the table puts something under a journal's name, either beside the file or in the
 * state folder. The parametrized test then checks that a search and a rewrite both work on the
 * file as it is, and that the stranger stays where it was. A second test plants a forged journal
 * in state folders that are not the user's own private folder and checks that it is ignored. A
 * third tears a rewrite on a loop-mounted disk, remounts the disk under another device number and
 * checks that the journal in the state folder still heals the file.
 */
#include "engine/commit/Checksum.h"
#include "engine/commit/JournalFormat.h"
#include "engine/commit/StateFolder.h"
#include "engine/system/SystemCalls.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

// former is the text every test file starts with; rewritten is what a successful rewrite to ONE
// and TWO leaves; theirs is the text a forged journal would put back.
const std::string former = "one\r\ntwo\r\n";
const std::string rewritten = "ONE\r\nTWO\r\n";
const std::string theirs = "text of another user\r\n";

// Owner read and write only, the mode a journal of the user's own is expected to have.
constexpr auto privateFile = fs::perms::owner_read | fs::perms::owner_write;

void writeFile(const fs::path& at, const std::string& bytes) {
    std::ofstream(at, std::ios::binary) << bytes;
}

// Reads the whole file as bytes with no newline translation, so CR LF pairs compare exactly.
std::string readFile(const fs::path& at) {
    std::ostringstream bytes;
    bytes << std::ifstream(at, std::ios::binary).rdbuf();
    return bytes.str();
}

// The return of stat is not checked: if it fails, the zero-initialized status gives inode 0.
ino_t inodeOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

// A journal as fr writes it, but holding another text: what another user who can write the
// folder could make from what stat shows of the file.
std::string forgedJournal(const fs::path& file, std::uint64_t formerSize = theirs.size()) {
    // The header is built from the real file's descriptor and status, so it names this very file.
    // Only the former text's size and checksum and the new size are then replaced, so playing it
    // back would put theirs in place of the file's text.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    ::fstat(fd, &status);
    journal::Header header = journal::Header::of(systemCalls(), fd, status, file.string());
    ::close(fd);
    Checksum sum;
    sum.add(theirs);
    // formerSize may differ from the length of theirs: the sparse stranger passes a terabyte and
    // strips the appended text.
    header.base.formerSize = formerSize;
    header.base.formerChecksum = sum.value();
    // The new size is the file's present size, so the header agrees with the file as it stands
    // now.
    header.identity.newSize = static_cast<std::uint64_t>(status.st_size);
    return header.encode() + theirs;
}

// Beside is the hidden ".f.txt.fr-journal" next to the file; StateFolder is the name derived from
// the file's inode inside the state folder's fr directory.
enum class Where { Beside, StateFolder };

// One kind of thing to put under the journal's name. make builds it at `at` for the file `file`,
// and needsRoot marks the kinds that hand the result to another owner, which only root can do.
struct Stranger {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& file)> make;
    bool needsRoot = false;
};

// The file is written first and its mode set afterwards, replacing every permission bit, so the
// final mode is exactly perms whatever the umask gave.
void writePrivate(const fs::path& at, const std::string& bytes, fs::perms perms = privateFile) {
    writeFile(at, bytes);
    fs::permissions(at, perms, fs::perm_options::replace);
}

// Pipe, Folder and DanglingLink are not regular files at all. The other kinds each hold a forged
// journal: unreadable, owned by another user, owned by another user and readable to others, sparse
// with a terabyte claimed, or the user's own but readable by its group.
const Stranger strangers[] = {
    {"Pipe", [](const fs::path& at, const fs::path&) { ::mkfifo(at.c_str(), 0600); }},
    {"Folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
    {"DanglingLink", [](const fs::path& at, const fs::path&) { fs::create_symlink("none", at); }},
    {"UnreadableFile",
     [](const fs::path& at, const fs::path& file) {
         writePrivate(at, forgedJournal(file), fs::perms::none);
         ::chown(at.c_str(), 1234, 1234);
     },
     true},
    {"AnotherUsersJournal",
     [](const fs::path& at, const fs::path& file) {
         writePrivate(at, forgedJournal(file));
         ::chown(at.c_str(), 1234, 1234);
     },
     true},
    {"AnotherUsersReadableJournal",
     [](const fs::path& at, const fs::path& file) {
         writePrivate(at, forgedJournal(file), privateFile | fs::perms::others_read);
         ::chown(at.c_str(), 1234, 1234);
     },
     true},
    {"AnotherUsersSparseJournal",
     [](const fs::path& at, const fs::path& file) {
         // The header claims a former text of 2^40 bytes. The file is cut back to the header alone
         // and then extended by that many bytes, which makes a hole of zeros rather than written
         // data.
         const std::uint64_t terabyte = std::uint64_t{1} << 40;
         const std::string forged = forgedJournal(file, terabyte);
         writePrivate(at, forged.substr(0, forged.size() - theirs.size()));
         fs::resize_file(at, forged.size() - theirs.size() + terabyte);
         ::chown(at.c_str(), 1234, 1234);
     },
     true},
    {"JournalReadableByOthers",
     [](const fs::path& at, const fs::path& file) {
         writePrivate(at, forgedJournal(file), privateFile | fs::perms::group_read);
     }},
};

class StrangerUnderAJournalName : public testing::TestWithParam<std::tuple<Stranger, Where>> {};

// Whatever lies under the journal's name, a search reads the file as it is, a rewrite
// replaces it, and the thing is left where it was.
TEST_P(StrangerUnderAJournalName, NeverChangesNorBlocksTheFile) {
    // Each parameter pairs one of the eight strangers with one of the two places, sixteen tests in
    // all.
    const auto& [stranger, where] = GetParam();
    if (stranger.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root to make";
    TempDir dir;
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    // The fr directory is made private to its owner, so the only thing wrong with the state folder
    // is the stranger inside it.
    fs::create_directory(state / "fr");
    fs::permissions(state / "fr", fs::perms::owner_all, fs::perm_options::replace);
    dir.create("f.txt", former);
    // The state folder name is derived from the file's inode, so it can be worked out only after
    // the file exists.
    const fs::path at = where == Where::Beside
                            ? dir / ".f.txt.fr-journal"
                            : state / "fr" / journal::stateFolderName(inodeOf(dir / "f.txt"));
    stranger.make(at, dir / "f.txt");
    // symlink_status is used so that a dangling link, which exists only as a link, still counts.
    ASSERT_TRUE(fs::exists(fs::symlink_status(at)));

    // Recovery of the state folder runs before the file is opened, so a planted journal there gets
    // its chance to be played back.
    recoverStateFolder(systemCalls());
    FileUnderTest search((dir / "f.txt").string());
    search.file.OPEN(0x22);
    ASSERT_EQ(search.error.ErrorCode, 0);
    std::int32_t endCode = 0;
    // Two entries come back, one for each CR LF line of former, so no journal's text has taken its
    // place.
    EXPECT_EQ(search.readAll(endCode).size(), 2u);
    search.file.CLOSE();
    EXPECT_EQ(dir.readBack("f.txt"), former);

    FileUnderTest replace((dir / "f.txt").string());
    // The rewrite must succeed with the stranger present: the stranger neither blocks it nor is
    // replaced by the rewrite's own journal.
    EXPECT_EQ(replace.readAndRewrite({"ONE", "TWO"}), 0);
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    EXPECT_TRUE(fs::exists(fs::symlink_status(at))) << "left alone";
}

INSTANTIATE_TEST_SUITE_P(TextFile, StrangerUnderAJournalName,
                         testing::Combine(testing::ValuesIn(strangers),
                                          testing::Values(Where::Beside, Where::StateFolder)),
                         [](const auto& info) {
                             // Names each test after the stranger and the place, such as
                             // PipeBeside or PipeInStateFolder.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Where::Beside ? "Beside"
                                                                              : "InStateFolder");
                         });

// A state folder that another user could have written into is not used at all: no journal
// is played back from it, and a rewrite in place puts its journal beside the file.
TEST(StateFolderTrust, OnlyTheUsersOwnPrivateFolderServes) {
    // Each case makes the state folder's fr entry in a way that another user could write into or
    // redirect; elsewhere is used only by the link case.
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder, const fs::path& elsewhere)> make;
        bool needsRoot;
    };
    const Case cases[] = {
        {"open to the group",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all,
                             fs::perm_options::replace);
         },
         false},
        {"a link to a private folder",
         [](const fs::path& folder, const fs::path& elsewhere) {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
             fs::create_directory_symlink(elsewhere, folder);
         },
         false},
        {"another user's",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
             ::chown(folder.c_str(), 1234, 1234);
         },
         true},
    };
    for (const Case& c : cases) {
        // Cases that need root are skipped one at a time, so the others still run.
        if (c.needsRoot && geteuid() != 0)
            continue;
        TempDir dir;
        TempDir state;
        const StateFolderAt stateFolder(state.path().string());
        dir.create("f.txt", former);
        // A hard link shows whether the rewrite is made in place: a file replaced under its name
        // would leave link.txt holding the former text.
        fs::create_hard_link(dir / "f.txt", dir / "link.txt");
        c.make(state / "fr", state / "elsewhere");
        // The forged journal is planted under the name the file would have in the state folder. In
        // the link case it lands in the private folder behind the link.
        const fs::path planted = state / "fr" / journal::stateFolderName(inodeOf(dir / "f.txt"));
        writePrivate(planted, forgedJournal(dir / "f.txt"));

        // Recovery must not play the planted journal back, so the file still holds former
        // afterwards.
        recoverStateFolder(systemCalls());
        EXPECT_EQ(dir.readBack("f.txt"), former) << c.what;
        FaultySystemCalls system;
        FileUnderTest f((dir / "f.txt").string(), system);
        EXPECT_EQ(f.readAndRewrite({"ONE", "TWO"}), 0) << c.what;
        EXPECT_EQ(dir.readBack("f.txt"), rewritten) << c.what;
        EXPECT_EQ(dir.readBack("link.txt"), rewritten) << c.what;
        EXPECT_TRUE(fs::exists(planted)) << c.what;
        // Only calls made through system are counted, so this covers the rewrite alone and not the
        // recovery above.
        EXPECT_EQ(system.counts()["openat"], 1) << c.what << ": one journal, beside the file";
    }
}

/// An ext4 image mounted on a loop device, for as long as the object lives.
class LoopDisk {
public:
    // The image and the mount point live in folder. ready_ is true only when truncate, mkfs.ext4
    // and the mount all succeed, and the test skips otherwise.
    explicit LoopDisk(const fs::path& folder)
        : image_(folder / "disk.img"), mount_(folder / "mnt") {
        fs::create_directory(mount_);
        const std::string make = "truncate -s 32M '" + image_.string() + "' && mkfs.ext4 -q '" +
                                 image_.string() + "' 2>/dev/null";
        ready_ = std::system(make.c_str()) == 0 && mount();
    }
    // Unmounts only what is still mounted. The disk is declared after the work folder, so it is
    // destroyed first and the image is unmounted before the folder holding it goes.
    ~LoopDisk() {
        if (mounted_)
            unmount();
    }
    bool ready() const { return ready_; }
    const fs::path& path() const { return mount_; }
    bool mount() {
        mounted_ = run("mount -o loop '" + image_.string() + "' '" + mount_.string() + "'");
        return mounted_;
    }
    // mounted_ becomes false only when umount succeeds; after a failed umount the destructor tries
    // again.
    void unmount() { mounted_ = !run("umount '" + mount_.string() + "'"); }

private:
    // Silences the command's error output and reports success only for exit status zero.
    static bool run(const std::string& command) {
        return std::system((command + " 2>/dev/null").c_str()) == 0;
    }
    fs::path image_;
    fs::path mount_;
    bool ready_ = false;
    bool mounted_ = false;
};

// Device number of the file system holding path, or zero if stat fails.
dev_t deviceOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_dev;
}

// A disk that comes back on another loop device has another device number; the journal
// in the state folder still finds its file, and the torn file is healed.
TEST(JournalOnARemountedDisk, HealsTheTornFileUnderAnotherDeviceNumber) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a loop device needs root";
    TempDir work;
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    LoopDisk disk(work.path());
    if (!disk.ready())
        GTEST_SKIP() << "no loop device can be mounted here";
    const fs::path file = disk.path() / "f.txt";
    writeFile(file, former);
    fs::create_hard_link(file, disk.path() / "link.txt");
    {
        FaultySystemCalls system;
        system.failAt("ftruncate", 1, EIO); // the rewrite in place
        system.failAt("pwrite", 4, EIO);    // and the play-back after it
        FileUnderTest f(file.string(), system);
        // With the rewrite and its play-back both failing, the call returns 90 and the file is
        // left torn. Its journal stays in the state folder for the next open.
        ASSERT_EQ(f.readAndRewrite({"SHORT"}), 90);
    }
    const std::string torn = readFile(file);
    ASSERT_NE(torn, former);
    // The device number before unmounting, so that afterwards it is clear whether the disk really
    // came back elsewhere.
    const dev_t before = deviceOf(disk.path());
    disk.unmount();
    // Another loop device takes the first free number, so the disk comes back on the next.
    writeFile(work / "other.img", std::string(1 << 20, '\0'));
    ASSERT_EQ(std::system(("losetup -f '" + (work / "other.img").string() + "'").c_str()), 0);
    const bool remounted = disk.mount();
    // Healing is checked only when the remount worked and the device number changed; otherwise the
    // test ends in the failure or the skip below.
    if (remounted && deviceOf(disk.path()) != before) {
        FileUnderTest f(file.string());
        f.file.OPEN(0x22);
        EXPECT_EQ(f.error.ErrorCode, 0);
        f.file.CLOSE();
        EXPECT_EQ(readFile(file), former);
        EXPECT_TRUE(fs::is_empty(state / "fr")) << "the journal is played back and gone";
    }
    // The extra loop device is detached before any ASSERT below can end the test, so it is freed
    // whether or not the remount worked.
    std::system(
        ("losetup -j '" + (work / "other.img").string() + "' -O NAME -n | xargs -r losetup -d")
            .c_str());
    ASSERT_TRUE(remounted);
    if (deviceOf(disk.path()) == before)
        GTEST_SKIP() << "the disk came back under the same device number";
}

} // namespace
} // namespace fr::test
