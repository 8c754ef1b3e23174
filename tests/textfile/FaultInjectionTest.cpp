/*
 * Tests that rewriting a text file through FileUnderTest stays whole when single system calls
 * fail. After each fault the file must hold either the former or the new content, the expected
 * code must be posted, and no temporary or journal may remain. FaultySystemCalls fails a chosen
 * occurrence of a named call with a chosen errno, and failed() confirms that the fault was
 * reached. InjectedFault runs one rewrite per FaultCase across plain, hard-linked, symlinked and
 * given-away files. The other tests cover failures that persist, journals that cannot be placed or
 * removed, playback of a torn hard-linked file's journal at open, changes by another writer, and
 * reuse of kept directories.
 */
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fr::test {
namespace {

// Both strings share everything from the \x1a byte on and differ only in the case of the two
// lines. A rewrite to {"ONE", "TWO"} that keeps that tail therefore turns former into rewritten.
const std::string former = "one\r\ntwo\r\n\x1atail";
const std::string rewritten = "ONE\r\nTWO\r\n\x1atail";

// How the file stands in its directory.
enum class Layout {
    Plain,
    HardLinked, // rewritten in place
    Symlinked,  // opened through a symbolic link
    GivenAway,  // owned by another user and group (needs root)
};

struct FaultCase {
    const char* name;
    Layout layout;
    const char* call;
    // Picks which call of that name fails: pread 2 lets the first read through and fails the next.
    int occurrence;
    int error;
    std::int32_t code;    // first code posted
    bool takesNewContent; // else the former content stays
};

// Across the rows, code 0 always comes with the new content and code 5 with the former. Code 90
// appears with both: FsyncDirectoryAfterRename and JournalRemovalNotDurable end with the new
// content.
const std::vector<FaultCase> faultCases = {
    {"OpenIo", Layout::Plain, "open", 1, EIO, 90, false},
    {"OpenAccess", Layout::Plain, "open", 1, EACCES, 5, false},
    {"OpenNoHandles", Layout::Plain, "open", 1, EMFILE, 4, false},
    {"FstatAtOpen", Layout::Plain, "fstat", 1, EIO, 90, false},
    {"LockHeld", Layout::Plain, "fcntlLock", 1, EAGAIN, 5, false},
    {"LockUnavailable", Layout::Plain, "fcntlLock", 1, ENOLCK, 90, false},
    {"ListingFailsSkipsOnlyTheJournalLookup", Layout::Plain, "listDirectory", 1, EIO, 0, true},
    {"ReadLine", Layout::Plain, "pread", 1, EIO, 90, false},
    {"ReadTail", Layout::Plain, "pread", 2, EIO, 5, false},
    {"LinkCheckFails", Layout::Symlinked, "lstatat", 1, EIO, 90, false},
    {"LinkRecheckFails", Layout::Symlinked, "lstatat", 2, EIO, 5, false},
    {"RealpathFallsBackInPlace", Layout::Symlinked, "realpath", 1, ENOENT, 0, true},
    {"DirectoryFallsBackInPlace", Layout::Plain, "open", 2, EACCES, 0, true},
    {"LinkTargetDirectoryFallsBackInPlace", Layout::Symlinked, "open", 3, EACCES, 0, true},
    {"DirectoryStatusUnknown", Layout::Plain, "fstat", 2, EIO, 0, true},
    {"FileSystemKindUnknown", Layout::Plain, "fstatfs", 1, EIO, 0, true},
    {"EntryCheckFailsOverToRealpath", Layout::Plain, "lstatat", 1, EIO, 0, true},
    {"TemporaryFallsBackInPlace", Layout::Plain, "openat", 1, EACCES, 0, true},
    {"TemporaryNameTaken", Layout::Plain, "openat", 1, EEXIST, 0, true},
    {"TemporaryLockUnavailable", Layout::Plain, "fcntlLock", 2, ENOLCK, 5, false},
    {"TemporaryIoErrorIsNoReasonForInPlace", Layout::Plain, "openat", 1, EIO, 5, false},
    {"TemporaryConnectionGone", Layout::Plain, "openat", 1, ENOTCONN, 5, false},
    {"TemporaryWithoutFreeInodesFallsBackInPlace", Layout::Plain, "openat", 1, ENOSPC, 0, true},
    {"OwnerFallsBackInPlace", Layout::GivenAway, "fchown", 1, EPERM, 0, true},
    {"OwnerIoError", Layout::GivenAway, "fchown", 1, EIO, 5, false},
    {"WriteDiskFull", Layout::Plain, "pwrite", 1, ENOSPC, 5, false},
    {"WriteIo", Layout::Plain, "pwrite", 1, EIO, 5, false},
    {"FsyncTemporary", Layout::Plain, "fsync", 1, EIO, 5, false},
    {"ListAttributes", Layout::Plain, "flistxattr", 1, EIO, 5, false},
    {"ListAttributesUnsupported", Layout::Plain, "flistxattr", 1, ENOTSUP, 0, true},
    {"ListAttributesBufferTooSmall", Layout::Plain, "flistxattr", 1, ERANGE, 0, true},
    {"GetAttribute", Layout::Plain, "fgetxattr", 1, EIO, 5, false},
    {"GetAttributeBufferTooSmall", Layout::Plain, "fgetxattr", 1, ERANGE, 0, true},
    {"SetAttribute", Layout::Plain, "fsetxattr", 1, EIO, 5, false},
    {"SetAttributeNotPermitted", Layout::Plain, "fsetxattr", 1, EPERM, 0, true},
    {"Chmod", Layout::Plain, "fchmod", 1, EIO, 5, false},
    {"JournalBesideLookedUp", Layout::Plain, "lstatat", 2, EIO, 90, false},
    {"IdentityCheck", Layout::Plain, "lstatat", 3, EIO, 5, false},
    {"Rename", Layout::Plain, "renameat", 1, EIO, 5, false},
    {"FsyncDirectoryAfterRename", Layout::Plain, "fsync", 2, EIO, 90, true},
    // Rewritten in place under a journal: the tail read, then the identity check, the
    // journal in the state folder, as for any file with more links (its copy of the former
    // content, its header, its fsync and the folder's), the new content, the cut, the
    // fsync, and the journal's removal. A journal that cannot be written there goes beside
    // the file.
    {"InPlaceReadTail", Layout::HardLinked, "pread", 2, EIO, 5, false},
    {"InPlaceIdentityCheck", Layout::HardLinked, "fstat", 3, EIO, 5, false},
    {"StateFolderStatusUnknownGoesBeside", Layout::HardLinked, "fstat", 4, EIO, 0, true},
    {"JournalWithoutBirthTime", Layout::HardLinked, "birthTime", 1, ENODATA, 0, true},
    {"JournalWithoutHandle", Layout::HardLinked, "fileHandle", 1, EOPNOTSUPP, 0, true},
    {"JournalWithoutPath", Layout::HardLinked, "realpath", 1, ENOENT, 0, true},
    {"JournalRefusedInStateFolderGoesBeside", Layout::HardLinked, "openat", 1, EACCES, 0, true},
    {"JournalCopyReadFailsGoesBeside", Layout::HardLinked, "pread", 3, EIO, 0, true},
    {"JournalWriteFailsGoesBeside", Layout::HardLinked, "pwrite", 1, ENOSPC, 0, true},
    {"JournalLockFailsGoesBeside", Layout::HardLinked, "fcntlLock", 2, ENOLCK, 0, true},
    {"JournalFsyncFailsGoesBeside", Layout::HardLinked, "fsync", 1, EIO, 0, true},
    {"JournalFolderFsyncFailsGoesBeside", Layout::HardLinked, "fsync", 2, EIO, 0, true},
    {"InPlaceRecheck", Layout::HardLinked, "fstat", 5, EIO, 5, false},
    {"InPlaceWriteDiskFull", Layout::HardLinked, "pwrite", 3, ENOSPC, 5, false},
    {"InPlaceTruncate", Layout::HardLinked, "ftruncate", 1, EIO, 5, false},
    {"InPlaceFsync", Layout::HardLinked, "fsync", 3, EIO, 5, false},
    {"JournalRemovalNotDurable", Layout::HardLinked, "fsync", 4, EIO, 90, true},
};

// Lists names at the top level of the folder only, so a temporary or journal left beside the file
// shows up as an extra name.
std::set<std::string> entries(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

class InjectedFault : public testing::TestWithParam<FaultCase> {};

TEST_P(InjectedFault, KeepsOneWholeContentAndPostsTheFailure) {
    const FaultCase& c = GetParam();
    TempDir dir;
    dir.create("f.txt", former);
    // A user extended attribute gives the attribute list, get and set calls in the table something
    // to copy. The assertion needs a file system that stores user attributes.
    ASSERT_EQ(setxattr((dir / "f.txt").c_str(), "user.origin", "x", 1, 0), 0);
    std::set<std::string> names{"f.txt"};
    std::string opened = "f.txt";
    if (c.layout == Layout::HardLinked)
        std::filesystem::create_hard_link(dir / "f.txt", dir / "link.txt");
    if (c.layout == Layout::Symlinked) {
        std::filesystem::create_symlink("f.txt", dir / "link.txt");
        opened = "link.txt";
    }
    // The second name must still be there after the rewrite.
    if (c.layout == Layout::HardLinked || c.layout == Layout::Symlinked)
        names.insert("link.txt");
    if (c.layout == Layout::GivenAway) {
        if (geteuid() != 0)
            GTEST_SKIP() << "giving a file away needs root";
        // Hands the file to uid 1234 and gid 5678, so it is not owned by the root process running
        // the test.
        ASSERT_EQ(chown((dir / "f.txt").c_str(), 1234, 5678), 0);
    }
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    FaultySystemCalls system;
    system.failAt(c.call, c.occurrence, c.error);
    FileUnderTest f((dir / opened).string(), system);
    if (c.layout == Layout::Symlinked)
        f.listed = TextFile::ListedAs::Link;

    EXPECT_EQ(f.readAndRewrite({"ONE", "TWO"}), c.code);
    // Without this check, a case whose call never reaches that occurrence would pass without
    // testing anything.
    ASSERT_TRUE(system.failed()) << "the fault was never reached";
    const std::string& expected = c.takesNewContent ? rewritten : former;
    // Read through f.txt itself, so in the symlinked layout it is the link's target that must hold
    // one whole content.
    EXPECT_EQ(dir.readBack("f.txt"), expected) << framed(dir.readBack("f.txt"));
    EXPECT_EQ(entries(dir), names) << "nothing is left behind";
    // The journal folder may never have been made; if it was, it must be empty.
    if (std::filesystem::exists(state / "fr")) {
        EXPECT_TRUE(std::filesystem::is_empty(state / "fr")) << "no journal is left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(TextFile, InjectedFault, testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, FailedWriteFailsTheLaterAddsAndClose) {
    TempDir dir;
    dir.create("f.txt", former);
    FaultySystemCalls system;
    system.failAt("pwrite", 1, ENOSPC);
    FileUnderTest f((dir / "f.txt").string(), system);
    f.file.OPEN(0x22);
    f.file.EMPTY();
    // Enough lines that the collected bytes are written out before CLOSE.
    std::int32_t firstFailure = 0;
    f.file.ASC.REGEL = std::string(200, 'x');
    // Up to 3000 lines of 200 bytes each, about 600,000 bytes before line ends, stopping at the
    // first ADD that posts an error.
    for (int i = 0; i < 3000 && firstFailure == 0; ++i) {
        f.file.ADD();
        firstFailure = f.error.ErrorCode;
    }
    EXPECT_EQ(firstFailure, 5);
    // The failure persists: a further ADD and then CLOSE post the same code, and the file keeps
    // its former bytes.
    f.file.ADD();
    EXPECT_EQ(f.error.ErrorCode, 5);
    f.file.CLOSE();
    EXPECT_EQ(f.error.ErrorCode, 5) << "the same failure as in ADD";
    EXPECT_EQ(dir.readBack("f.txt"), former);
}

TEST(TextFile, WithoutAnyPlaceForAJournalTheFileIsLeftAlone) {
    TempDir dir;
    dir.create("f.txt", former);
    // A second link makes this a file that the table's hard-linked rows rewrite in place under a
    // journal.
    std::filesystem::create_hard_link(dir / "f.txt", dir / "link.txt");
    TempDir state;
    // The state folder path does not exist, so it would have to be made. With mkdirat failing as
    // well as the openat beside the file, there is nowhere to put a journal.
    const StateFolderAt stateFolder((state / "missing").string());
    FaultySystemCalls system;
    system.failAt("openat", 1, EACCES);  // beside the file
    system.failAt("mkdirat", 1, EACCES); // the state folder
    FileUnderTest f((dir / "f.txt").string(), system);
    EXPECT_EQ(f.readAndRewrite({"ONE", "TWO"}), 5);
    EXPECT_EQ(dir.readBack("f.txt"), former);
    EXPECT_EQ(entries(dir), (std::set<std::string>{"f.txt", "link.txt"}));
}

TEST(TextFile, AJournalThatCannotBeRemovedIsEmptiedSoThatNothingPlaysItBack) {
    TempDir dir;
    dir.create("f.txt", former);
    std::filesystem::create_hard_link(dir / "f.txt", dir / "link.txt");
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    FaultySystemCalls system;
    // Only the journal's removal fails; every other call succeeds.
    system.failAt("unlinkat", 1, EIO);
    FileUnderTest f((dir / "f.txt").string(), system);
    EXPECT_EQ(f.readAndRewrite({"ONE", "TWO"}), 90) << "in place, but not known to be durable";
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    // The first entry of the state's fr folder is taken as the journal that could not be unlinked.
    const auto journal = std::filesystem::directory_iterator(state / "fr")->path();
    EXPECT_EQ(std::filesystem::file_size(journal), 0u);

    // A second run with unfaulted calls opens and closes the file. The empty journal leaves the
    // content as rewritten and is then removed.
    FileUnderTest next((dir / "f.txt").string());
    next.file.OPEN(0x22);
    next.file.CLOSE();
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    EXPECT_EQ(entries(dir), (std::set<std::string>{"f.txt", "link.txt"}));
    EXPECT_TRUE(std::filesystem::is_empty(state / "fr")) << "the emptied journal is removed";
}

/// A hard-linked file whose rewrite in place failed at the cut and again while its former
/// content was written back: it holds a mix, and its journal stays in the state folder.
class TornHardLinkedFile : public testing::Test {
protected:
    void SetUp() override {
        dir.create("f.txt", former);
        std::filesystem::create_hard_link(dir / "f.txt", dir / "link.txt");
        tear();
    }
    // Rebuilds the torn state from the former content. The cut fails, and so does the fourth
    // pwrite: after the journal's copy and header and the new content, that is the write-back. The
    // rewrite to the shorter {"SHORT"} then ends with code 90, mixed bytes and its journal kept.
    void tear() {
        dir.create("f.txt", former);
        FaultySystemCalls system;
        system.failAt("ftruncate", 1, EIO);
        system.failAt("pwrite", 4, EIO);
        FileUnderTest f((dir / "f.txt").string(), system);
        ASSERT_EQ(f.readAndRewrite({"SHORT"}), 90);
        torn = dir.readBack("f.txt");
        ASSERT_NE(torn, former);
        ASSERT_FALSE(std::filesystem::is_empty(state / "fr")) << "the journal";
    }

    TempDir dir;
    TempDir state;
    const StateFolderAt stateFolder{state.path().string()};
    std::string torn;
};

// The journals are looked up, checked and read at open: a failure that leaves it unknown
// whether a journal is hot keeps the file closed, though a journal found elsewhere is still
// played back; one that only leaves a check undecided lets the others decide.
TEST_F(TornHardLinkedFile, FaultsWhileTheJournalIsLookedAt) {
    // Each row: the call to fail, its occurrence and errno, the code OPEN must post, and whether
    // the former content must be back afterwards.
    struct RecoveryFault {
        const char* call;
        int occurrence;
        int error;
        std::int32_t code;
        bool healed;
    };
    const RecoveryFault faults[] = {
        {"lstatat", 2, EIO, 90, true},          // beside the file
        {"lstatat", 3, EIO, 90, false},         // in the state folder
        {"openat", 1, EACCES, 90, false},       // the journal found there
        {"seekHole", 1, EINVAL, 0, true},       // holes unknown: the checksums decide
        {"fileHandle", 1, EOPNOTSUPP, 0, true}, // the birth time decides
        {"birthTime", 1, ENODATA, 0, true},     // the handle decides
    };
    for (const RecoveryFault& fault : faults) {
        const std::string what = std::string(fault.call) + " " + std::to_string(fault.occurrence);
        FaultySystemCalls system;
        system.failAt(fault.call, fault.occurrence, fault.error);
        // Each row gets its own FaultySystemCalls, so occurrences are counted afresh from this
        // OPEN.
        FileUnderTest f((dir / "f.txt").string(), system);
        f.file.OPEN(0x22);
        EXPECT_TRUE(system.failed()) << what;
        EXPECT_EQ(f.error.ErrorCode, fault.code) << what;
        f.file.CLOSE();
        EXPECT_EQ(dir.readBack("f.txt"), fault.healed ? former : torn) << what;
        // Rows run in order on the same folder. A row that leaves the file torn hands its journal
        // on, and one that heals it is followed by a fresh tear, so every row starts from a torn
        // file with its journal.
        if (dir.readBack("f.txt") != torn)
            tear();
    }
}

TEST_F(TornHardLinkedFile, AHotJournalThatCannotBePlayedBackKeepsTheFileFromBeingOpened) {

    FaultySystemCalls failing;
    // Failing the first pwrite during OPEN stops the playback, so the file is refused and the
    // journal stays.
    failing.failAt("pwrite", 1, EIO);
    FileUnderTest refused((dir / "f.txt").string(), failing);
    refused.file.OPEN(0x22);
    EXPECT_EQ(refused.error.ErrorCode, 90);
    EXPECT_FALSE(refused.file.isOpen());
    EXPECT_FALSE(std::filesystem::is_empty(state / "fr")) << "the journal";

    // With unfaulted calls the same journal is played back. The former content returns, and
    // neither the journal nor any extra entry remains.
    FileUnderTest healed((dir / "f.txt").string());
    healed.file.OPEN(0x22);
    EXPECT_EQ(healed.error.ErrorCode, 0);
    healed.file.CLOSE();
    EXPECT_EQ(dir.readBack("f.txt"), former);
    EXPECT_EQ(entries(dir), (std::set<std::string>{"f.txt", "link.txt"}));
    EXPECT_TRUE(std::filesystem::is_empty(state / "fr"));
}

// A file born after the journal holds an inode number that a deleted file gave up.
class BornLaterCalls : public FaultySystemCalls {
public:
    // Reports, for any descriptor, a birth one hour (3600 s) after now, so the file looks born
    // after its journal was written.
    int birthTime(int, struct timespec& born) override {
        born = {std::time(nullptr) + 3600, 0};
        return 0;
    }
};

TEST_F(TornHardLinkedFile, AJournalIsPlayedBackOnlyIntoTheFileItWasWrittenFor) {

    BornLaterCalls bornLater;
    FileUnderTest other((dir / "f.txt").string(), bornLater);
    other.file.OPEN(0x22);
    other.file.CLOSE();
    EXPECT_EQ(dir.readBack("f.txt"), torn) << "not the journal's file";
    EXPECT_FALSE(std::filesystem::is_empty(state / "fr")) << "the journal is kept";

    // The journal kept by the refused open serves this one. Without birth times, the fallback
    // match lets it play back.
    FaultySystemCalls noBirthTimes;
    noBirthTimes.failAt("birthTime", 1, ENODATA);
    FileUnderTest same((dir / "f.txt").string(), noBirthTimes);
    same.file.OPEN(0x22);
    same.file.CLOSE();
    EXPECT_TRUE(noBirthTimes.failed());
    EXPECT_EQ(dir.readBack("f.txt"), former) << "device and inode decide where births are unknown";
    EXPECT_TRUE(std::filesystem::is_empty(state / "fr"));
}

TEST(TextFile, ChangeByAnotherProgramAbandonsTheRewrite) {
    // Runs once for a plain file and once for a hard-linked one, each in a folder of its own.
    for (const bool hardLinked : {false, true}) {
        TempDir dir;
        dir.create("f.txt", former);
        if (hardLinked)
            std::filesystem::create_hard_link(dir / "f.txt", dir / "link.txt");
        FileUnderTest f((dir / "f.txt").string());
        f.file.OPEN(0x22);
        f.file.EMPTY();
        f.file.ASC.REGEL = "mine";
        f.file.ADD();
        // Another writer replaces the bytes between ADD and CLOSE. CLOSE must notice and leave
        // them as they are.
        dir.create("f.txt", "theirs\r\n");
        f.file.CLOSE();
        EXPECT_EQ(f.error.ErrorCode, 89) << "hard linked: " << hardLinked;
        EXPECT_EQ(dir.readBack("f.txt"), "theirs\r\n");
    }
}

TEST(TextFile, KeptDirectoryServesOnlyTheDirectoryOfTheFile) {
    TempDir root;
    for (const char* dir : {"a", "b"}) {
        std::filesystem::create_directory(root / dir);
        for (const char* name : {"/f.txt", "/g.txt"})
            root.create(std::string(dir) + name, former);
    }
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    FaultySystemCalls system;
    // The state folder exists, so that it is opened once and kept like the directory.
    std::filesystem::create_directory(state / "fr");
    std::filesystem::permissions(state / "fr", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // One FileUnderTest is reused with a new name for each rewrite, so directories it keeps carry
    // over from one rewrite to the next.
    FileUnderTest f("", system);
    const auto rewriteAt = [&](const std::string& name) {
        f.name = (root / name).string();
        EXPECT_EQ(f.readAndRewrite({"ONE", "TWO"}), 0) << name;
        EXPECT_EQ(root.readBack(name), rewritten) << name;
        // counts() totals every open so far, so the expectations below are cumulative. That is 3
        // at first, then 1 more in the same folder, 2 more in b, 2 more after b is remade, and 3
        // after releaseDirectories.
        return system.counts().at("open");
    };
    EXPECT_EQ(rewriteAt("a/f.txt"), 3) << "the file, its directory, the state folder looked for";
    EXPECT_EQ(rewriteAt("a/g.txt"), 4) << "the directory was kept";
    EXPECT_EQ(rewriteAt("b/f.txt"), 6) << "another directory";
    // A directory made anew under the kept one's name is not the kept one.
    std::filesystem::remove_all(root / "b");
    std::filesystem::create_directory(root / "b");
    root.create("b/g.txt", former);
    EXPECT_EQ(rewriteAt("b/g.txt"), 8);
    f.file.releaseDirectories();
    EXPECT_EQ(rewriteAt("b/g.txt"), 11) << "a run's end lets go of both folders";
    // The root must hold only the two folders, and a only its two files.
    EXPECT_EQ(entries(root), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "a"),
                            std::filesystem::directory_iterator()),
              2)
        << "nothing is left behind";
}

} // namespace
} // namespace fr::test
