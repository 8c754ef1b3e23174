#include "engine/commit/Journal.h"
#include "engine/commit/JournalFormat.h"
#include "engine/commit/Leftovers.h"
#include "engine/commit/StateFolder.h"
#include "engine/filelist/BuildFileList.h"
#include "engine/system/SystemCalls.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <cerrno>
#include <endian.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <ostream>
#include <set>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

const std::string former = "first line\r\nsecond line\r\nthird line\r\n";
const std::vector<ReadLine> formerLines = {
    {"first line", 12}, {"second line", 13}, {"third line", 12}};
const std::string rewritten = "ONE\r\nTWO\r\n";
const std::vector<std::string> newRecords = {"ONE", "TWO"};

struct stat statusOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

void setOldModificationTime(const fs::path& path) {
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << path;
}

bool sameModificationTime(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Opens the file and takes a write lock on it as a running rewrite holds its temporary.
int holdWithLock(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0) << path;
    return fd;
}

TEST(TextFileRaces, NameSwappedForALinkBeforeOpenIsRefusedAndItsTargetUntouched) {
    TempDir dir;
    TempDir outside;
    outside.create("secret.txt", former);
    setOldModificationTime(outside / "secret.txt");
    const struct stat before = statusOf(outside / "secret.txt");
    // The name was listed as a regular file; a link now stands in its place.
    fs::create_symlink(outside / "secret.txt", dir / "f.txt");
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());

    FileUnderTest f((dir / "f.txt").string());
    EXPECT_EQ(f.readAndRewrite(newRecords), 5);
    EXPECT_FALSE(f.file.isOpen());
    EXPECT_EQ(outside.readBack("secret.txt"), former);
    const struct stat after = statusOf(outside / "secret.txt");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(sameModificationTime(after, before));
    EXPECT_TRUE(fs::is_symlink(dir / "f.txt"));
    EXPECT_EQ(entries(outside.path()), std::set<std::string>{"secret.txt"});
}

struct LinkOwnerCase {
    const char* name;
    uid_t folderOwner;
    uid_t linkOwner; // 0 is the user running the tests
    bool folderReachedThroughALink;
    bool followed;
    friend void PrintTo(const LinkOwnerCase& c, std::ostream* out) { *out << c.name; }
};

const LinkOwnerCase linkOwnerCases[] = {
    {"OwnedByTheUser", 1234, 0, false, true},
    {"OwnedByTheFolderOwner", 1234, 1234, false, true},
    {"OwnedByAThirdUser", 1234, 5678, false, false},
    // The folder that holds the link counts, not a link to it that the third user made.
    {"OwnedByAThirdUserWhoLinkedTheFolder", 1234, 5678, true, false},
};

class LinkOwner : public testing::TestWithParam<LinkOwnerCase> {};

TEST_P(LinkOwner, DecidesWhetherTheListedLinkIsFollowed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link away needs root";
    const LinkOwnerCase& c = GetParam();
    TempDir root;
    root.create("target.txt", former);
    setOldModificationTime(root / "target.txt");
    const struct stat before = statusOf(root / "target.txt");
    fs::create_directory(root / "folder");
    ASSERT_EQ(chown((root / "folder").c_str(), c.folderOwner, c.folderOwner), 0);
    fs::create_symlink(root / "target.txt", root / "folder" / "link.txt");
    ASSERT_EQ(lchown((root / "folder" / "link.txt").c_str(), c.linkOwner, c.linkOwner), 0);
    fs::path opened = root / "folder" / "link.txt";
    if (c.folderReachedThroughALink) {
        fs::create_symlink(root / "folder", root / "via");
        ASSERT_EQ(lchown((root / "via").c_str(), c.linkOwner, c.linkOwner), 0);
        opened = root / "via" / "link.txt";
    }
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());

    FileUnderTest f(opened.string());
    f.listed = TextFile::ListedAs::Link;
    EXPECT_EQ(f.readAndRewrite(newRecords), c.followed ? 0 : 5);
    EXPECT_EQ(root.readBack("target.txt"), c.followed ? rewritten : former);
    if (!c.followed) {
        EXPECT_TRUE(sameModificationTime(statusOf(root / "target.txt"), before));
    }
    EXPECT_TRUE(fs::is_symlink(root / "folder" / "link.txt"));
}

INSTANTIATE_TEST_SUITE_P(TextFile, LinkOwner, testing::ValuesIn(linkOwnerCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LeftoverCase {
    const char* name;
    enum Kind { Stale, Held, Link, TwoLinks, Stranger } kind;
    bool removed;
};

const LeftoverCase leftoverCases[] = {
    {".f.txt.fr-abc123", LeftoverCase::Stale, true},
    {".f.txt.fr-000000", LeftoverCase::Stale, true},
    {".f.txt.fr-zzzzzz", LeftoverCase::Held, false},
    {".f.txtX.fr-abcdef", LeftoverCase::Stale, false},
    {".f.txt.fr-abcdefg", LeftoverCase::Stale, false},
    {".f.txt.fr-abcde", LeftoverCase::Stale, false},
    {".f.txt.fr-ABCDEF", LeftoverCase::Stale, false},
    {".f.txt.fr-abc-12", LeftoverCase::Stale, false},
    {".f.txt.fr-link00", LeftoverCase::Link, false},
    {".f.txt.fr-twice0", LeftoverCase::TwoLinks, false},
    {".f.txt.fr-theirs", LeftoverCase::Stranger, false},
};

TEST(TextFileLeftovers, RewriteRemovesOnlyTheTemporariesOfTheNameThatNoOneHolds) {
    TempDir dir;
    TempDir outside;
    outside.create("target.txt", "not ours\r\n");
    dir.create("f.txt", former);
    std::set<std::string> kept{"f.txt"};
    std::vector<int> holders;
    for (const LeftoverCase& c : leftoverCases) {
        // Only root can make a file of another user.
        if (c.kind == LeftoverCase::Stranger && geteuid() != 0)
            continue;
        switch (c.kind) {
        case LeftoverCase::Stale:
            dir.create(c.name, "partial new content");
            break;
        case LeftoverCase::Held:
            dir.create(c.name, "content being written");
            holders.push_back(holdWithLock(dir / c.name));
            break;
        case LeftoverCase::Link:
            fs::create_symlink(outside / "target.txt", dir / c.name);
            break;
        case LeftoverCase::TwoLinks:
            dir.create(c.name, "partial new content");
            fs::create_hard_link(dir / c.name, outside / "second-link");
            break;
        case LeftoverCase::Stranger:
            dir.create(c.name, "another user's file");
            ASSERT_EQ(::chown((dir / c.name).c_str(), 1234, 1234), 0);
            break;
        }
        if (!c.removed)
            kept.insert(c.name);
    }
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());

    FileUnderTest f((dir / "f.txt").string());
    EXPECT_EQ(f.readAndRewrite(newRecords), 0);
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    EXPECT_EQ(entries(dir.path()), kept);
    EXPECT_EQ(outside.readBack("target.txt"), "not ours\r\n");
    for (const int fd : holders)
        close(fd);
}

TEST(TextFileLeftovers, EveryFileOfAFolderRewrittenLeavesOnlyTheFiles) {
    TempDir dir;
    for (const char* name : {"a.txt", "b.txt"}) {
        dir.create(name, former);
        dir.create(std::string(".") + name + ".fr-k1ll3d", "partial");
        dir.create(std::string(".") + name + ".fr-0ther0", "partial");
    }
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    FileUnderTest f("");
    for (const char* name : {"a.txt", "b.txt"}) {
        f.name = (dir / name).string();
        EXPECT_EQ(f.readAndRewrite(newRecords), 0) << name;
        EXPECT_EQ(dir.readBack(name), rewritten) << name;
    }
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"a.txt", "b.txt"}));
}

// The real calls, except that the process is killed where the new content would replace
// the file.
class KilledBeforeRename : public PosixSystemCalls {
public:
    int renameat(int, const char*, int, const char*) override {
        raise(SIGKILL);
        return -1;
    }
};

TEST(TextFileLeftovers, TemporaryOfAKilledRewriteGoesWithTheNextRewrite) {
    TempDir dir;
    dir.create("f.txt", former);
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KilledBeforeRename system;
        FileUnderTest f((dir / "f.txt").string(), system);
        _exit(f.readAndRewrite(newRecords));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::set<std::string> left = entries(dir.path());
    ASSERT_EQ(left.size(), 2u);
    left.erase("f.txt");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(isTemporaryOf(*left.begin(), "f.txt")) << *left.begin();
    EXPECT_EQ(dir.readBack("f.txt"), former);

    FileUnderTest next((dir / "f.txt").string());
    EXPECT_EQ(next.readAndRewrite(newRecords), 0);
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"f.txt"});
}

// Another station shortens or lengthens the file between OPEN and the reading of its lines:
// what is read is not the file, so the read fails as changed by another station, and no
// rewrite follows.
TEST(TextFileRaces, AFileThatEndsElsewhereThanItsSizeAtOpenIsReportedAsChanged) {
    const std::pair<const char*, std::string> changes[] = {
        {"shortened", "first line\r\n"},
        {"lengthened", former + "a line added meanwhile\r\n"},
    };
    for (const auto& [what, changed] : changes) {
        TempDir dir;
        dir.create("f.txt", former);
        FileUnderTest f((dir / "f.txt").string());
        f.file.OPEN(0x22);
        ASSERT_EQ(f.error.ErrorCode, 0);
        dir.create("f.txt", changed);
        std::int32_t endCode = 0;
        EXPECT_TRUE(f.readAll(endCode).empty()) << what;
        EXPECT_EQ(endCode, 89) << what;
        f.file.CLOSE();
        EXPECT_EQ(dir.readBack("f.txt"), changed) << what;
    }
}

// Another copy of fr is killed while it rewrites a file in place after this run listed the
// folder: its journal is missing from the listing, yet found before the file is read, as the
// file changed after the listing.
TEST(TextFileRaces, AJournalLeftDuringTheRunIsFoundBeforeTheFileIsRead) {
    TempDir dir;
    dir.create("a.txt", former);
    dir.create("x.txt", former);
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    FileUnderTest run((dir / "a.txt").string());
    ASSERT_EQ(run.readAndRewrite(newRecords), 0);

    FaultySystemCalls killed;
    killed.failAt("openat", 1, EACCES); // no temporary file: in place, the journal beside
    killed.failAt("ftruncate", 1, EIO); // the overwrite stops short
    killed.failAt("pwrite", 4, EIO);    // and so does its play-back
    FileUnderTest other((dir / "x.txt").string(), killed);
    ASSERT_EQ(other.readAndRewrite({"NEW"}), 90);
    ASSERT_NE(dir.readBack("x.txt"), former);
    ASSERT_TRUE(fs::exists(dir / ".x.txt.fr-journal"));

    run.name = (dir / "x.txt").string();
    run.file.OPEN(0x22);
    ASSERT_EQ(run.error.ErrorCode, 0);
    std::int32_t endCode = 0;
    EXPECT_EQ(run.readAll(endCode), formerLines);
    run.file.CLOSE();
    EXPECT_EQ(dir.readBack("x.txt"), former);
    EXPECT_FALSE(fs::exists(dir / ".x.txt.fr-journal"));
}

// Makes fr's state folder under `state` as fr would: the user's alone.
void makePrivateStateFolder(const TempDir& state) {
    fs::create_directory(state / "fr");
    fs::permissions(state / "fr", fs::perms::owner_all, fs::perm_options::replace);
}

// The same for a file with a second link, whose journal lies in the state folder, listed
// once a run.
TEST(TextFileRaces, AStateFolderJournalLeftDuringTheRunIsFoundBeforeTheFileIsRead) {
    TempDir dir;
    dir.create("a.txt", former);
    dir.create("x.txt", former);
    fs::create_hard_link(dir / "x.txt", dir / "x-link.txt");
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    makePrivateStateFolder(state);
    FaultySystemCalls counted;
    FileUnderTest run((dir / "a.txt").string(), counted);
    ASSERT_EQ(run.readAndRewrite(newRecords), 0);

    FaultySystemCalls killed;
    killed.failAt("ftruncate", 1, EIO); // the overwrite in place stops short
    killed.failAt("pwrite", 4, EIO);    // and so does its play-back
    FileUnderTest other((dir / "x.txt").string(), killed);
    ASSERT_EQ(other.readAndRewrite({"NEW"}), 90);
    ASSERT_FALSE(fs::is_empty(state / "fr"));

    run.name = (dir / "x.txt").string();
    run.file.OPEN(0x22);
    ASSERT_EQ(run.error.ErrorCode, 0);
    run.file.CLOSE();
    EXPECT_EQ(dir.readBack("x.txt"), former);
    EXPECT_TRUE(fs::is_empty(state / "fr"));
}

/// Every file's status as if it last changed a day ago.
class OldFiles : public FaultySystemCalls {
public:
    int fstat(int fd, struct stat* info) override {
        const int result = FaultySystemCalls::fstat(fd, info);
        info->st_ctim.tv_sec -= 24 * 3600;
        return result;
    }
};

// Journals are looked for by name only for files changed since their folders were listed:
// an old file costs no look-up beyond its entry's, a fresh one one beside it and one in the
// state folder.
TEST(TextFileRaces, OnlyAFileChangedSinceTheListingsIsLookedForByName) {
    TempDir dir;
    dir.create("f.txt", former);
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    makePrivateStateFolder(state);
    OldFiles old;
    FaultySystemCalls fresh;
    for (auto [system, lookUps] : {std::pair<FaultySystemCalls*, int>{&old, 1}, {&fresh, 3}}) {
        FileUnderTest f((dir / "f.txt").string(), *system);
        f.file.OPEN(0x22);
        EXPECT_EQ(f.error.ErrorCode, 0);
        f.file.CLOSE();
        EXPECT_EQ(system->counts()["lstatat"], lookUps);
    }
}

// The folder `dir` as the run's file list read it: `mask` is a pattern, so the folder is read
// whole.
FolderListing listingFor(const fs::path& dir, std::string_view mask, ino_t& listedInode) {
    const CurrentDirectory cwd(dir);
    StartupConfig config;
    ProgramState listed(config);
    listed.FileMask = mask;
    BuildFileList(listed);
    listedInode = listed.FileCount > 0 ? listed.FileList.at(1).listedInode : 0;
    return listed.FileList.listing();
}

// With the file list's listing of the folder, the run reads the folder no second time, and an
// old file under the inode the listing gave costs no look-up at all; another file put under
// the name since is looked at.
TEST(TextFileRaces, TheFileListsListingStandsForTheFolders) {
    TempDir dir;
    dir.create("f.txt", former);
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    makePrivateStateFolder(state);
    ino_t listedInode = 0;
    const FolderListing listing = listingFor(dir.path(), "*.txt", listedInode);
    ASSERT_NE(listedInode, 0u);
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced since" : "as listed");
        if (replaced) {
            dir.create("new.tmp", former);
            fs::rename(dir / "new.tmp", dir / "f.txt");
        }
        OldFiles old;
        FileUnderTest f((dir / "f.txt").string(), old);
        f.file.adoptListing(listing);
        f.file.OPEN(0x22, ListedAs::File, listedInode);
        EXPECT_EQ(f.error.ErrorCode, 0);
        f.file.CLOSE();
        EXPECT_EQ(old.counts()["lstatat"], replaced ? 1 : 0);
        EXPECT_EQ(old.counts()["listDirectory"], 1); // the state folder's
    }
}

enum class JournalPlace { Beside, StateFolder };

// A hard-linked file whose rewrite in place failed at the cut and again while its former
// content was written back: it holds new bytes over former ones, and its journal stays.
class TornFile : public testing::TestWithParam<JournalPlace> {
protected:
    void SetUp() override {
        dir.create("f.txt", former);
        fs::create_hard_link(dir / "f.txt", dir / "link.txt");
        const struct stat status = statusOf(dir / "f.txt");
        journalPath = GetParam() == JournalPlace::Beside
                          ? dir / ".f.txt.fr-journal"
                          : state.path() / "fr" / journal::stateFolderName(status.st_ino);
        FaultySystemCalls system;
        // A file with more links has its journal in the state folder unless that is refused.
        if (GetParam() == JournalPlace::Beside)
            system.failAt("openat", 1, EACCES);
        system.failAt("ftruncate", 1, EIO);
        system.failAt("pwrite", 4, EIO); // the play-back after the failed cut
        FileUnderTest f((dir / "f.txt").string(), system);
        ASSERT_EQ(f.readAndRewrite({"NEW"}), 90);
        ASSERT_TRUE(fs::exists(journalPath)) << journalPath;
        ASSERT_EQ(dir.readBack("f.txt"), "NEW\r\n" + former.substr(5));
    }

    // What happens when fr next works with the file: the journal beside it is looked at
    // when the file is opened for a rewrite, the state folder when fr starts.
    void recover() {
        if (GetParam() == JournalPlace::StateFolder) {
            recoverStateFolder(systemCalls());
            return;
        }
        FileUnderTest f((dir / "f.txt").string());
        f.file.OPEN(0x22);
        EXPECT_EQ(f.error.ErrorCode, 0);
        std::int32_t endCode = 0;
        openedLines = f.readAll(endCode);
        EXPECT_EQ(endCode, 33);
        f.file.CLOSE();
    }

    TempDir dir;
    TempDir state;
    const StateFolderAt stateFolder{state.path().string()};
    fs::path journalPath;
    std::vector<ReadLine> openedLines;
};

// An old file is looked for by name only where a listing shows a journal for it.
TEST_P(TornFile, OldFileGetsItsFormerContentBackThroughTheListings) {
    ino_t listedInode = 0;
    const FolderListing listing = listingFor(dir.path(), "f*", listedInode);
    ASSERT_NE(listedInode, 0u);
    OldFiles old;
    // Beside the file, only the file list's listing can show the journal.
    if (GetParam() == JournalPlace::Beside)
        old.failFromNow("listDirectory", EIO);
    FileUnderTest f((dir / "f.txt").string(), old);
    f.file.adoptListing(listing);
    f.file.OPEN(0x22, ListedAs::File, listedInode);
    EXPECT_EQ(f.error.ErrorCode, 0);
    f.file.CLOSE();
    EXPECT_EQ(dir.readBack("f.txt"), former);
    EXPECT_FALSE(fs::exists(journalPath));
}

TEST_P(TornFile, GetsItsFormerContentBackFromACompleteJournal) {
    recover();
    if (GetParam() == JournalPlace::Beside) {
        EXPECT_EQ(openedLines, formerLines);
    }
    EXPECT_EQ(dir.readBack("f.txt"), former) << framed(dir.readBack("f.txt"));
    EXPECT_FALSE(fs::exists(journalPath));
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"f.txt", "link.txt"}));
}

TEST_P(TornFile, JournalIsKeptWhenTheNameHoldsAnotherFile) {
    // Another program saved a new file under the name; the torn one lives on as link.txt.
    dir.create("new.txt", "replacement\r\n");
    fs::rename(dir / "new.txt", dir / "f.txt");
    recover();
    EXPECT_EQ(dir.readBack("f.txt"), "replacement\r\n");
    EXPECT_TRUE(fs::exists(journalPath));
    // Nor does a rewrite of the new file take the journal for a temporary of its own.
    FileUnderTest f((dir / "f.txt").string());
    EXPECT_EQ(f.readAndRewrite(newRecords), 0);
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    EXPECT_TRUE(fs::exists(journalPath));
}

// The file was touched, so the journal was whole once: it is kept for the user, and the
// file is not read or rewritten while it is there.
TEST_P(TornFile, JournalCutShortAfterTheFileWasTouchedIsKept) {
    const std::string torn = dir.readBack("f.txt");
    fs::resize_file(journalPath, fs::file_size(journalPath) - 3);
    if (GetParam() == JournalPlace::StateFolder)
        recoverStateFolder(systemCalls());
    FileUnderTest f((dir / "f.txt").string());
    EXPECT_EQ(f.readAndRewrite(newRecords), 90);
    EXPECT_EQ(dir.readBack("f.txt"), torn);
    EXPECT_TRUE(fs::exists(journalPath));
}

INSTANTIATE_TEST_SUITE_P(TextFileJournal, TornFile,
                         testing::Values(JournalPlace::Beside, JournalPlace::StateFolder),
                         [](const auto& info) {
                             return info.param == JournalPlace::Beside ? "Beside" : "InStateFolder";
                         });

TEST(TextFileCapability, IsNotCopiedToTheRewrittenFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "setting a file capability needs root";
    TempDir dir;
    dir.create("f.txt", former);
    const fs::path file = dir / "f.txt";
    vfs_cap_data capability{};
    capability.magic_etc = htole32(VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE);
    capability.data[0].permitted = htole32(1u << CAP_NET_BIND_SERVICE);
    static_assert(sizeof capability == XATTR_CAPS_SZ_2);
    ASSERT_EQ(setxattr(file.c_str(), "security.capability", &capability, sizeof capability, 0), 0)
        << "errno " << errno;
    ASSERT_EQ(setxattr(file.c_str(), "user.note", "kept", 4, 0), 0);
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());

    FileUnderTest f(file.string());
    EXPECT_EQ(f.readAndRewrite(newRecords), 0);
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    const ssize_t capabilityBytes = getxattr(file.c_str(), "security.capability", nullptr, 0);
    const int error = errno;
    EXPECT_EQ(capabilityBytes, -1);
    EXPECT_EQ(error, ENODATA);
    char note[8] = {};
    EXPECT_EQ(getxattr(file.c_str(), "user.note", note, sizeof note), 4);
    EXPECT_EQ(std::string(note), "kept");
}

} // namespace
} // namespace fr::test
