#include "engine/commit/JournalCommit.h"
#include "engine/commit/StateFolder.h"
#include "engine/run/NullWindow.h"
#include "engine/system/SystemCalls.h"
#include "tests/support/ReplaceRun.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/CrashStates.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

enum class Layout {
    Plain,          ///< a temporary file renamed over the file
    NoTemporary,    ///< in place as no temporary file can be made; the journal beside it
    HardLinked,     ///< in place, the journal in the state folder
    HardLinkedOnly, ///< in place, the state folder refused; the journal beside the file
};

struct CrashCase {
    const char* name;
    Layout layout;
    int lines;
    /// New content a rewrite in place holds in memory; the rest goes to its journal.
    std::size_t heldBytes = JournalCommit::defaultHeldBytes;
};

struct Contents {
    std::string former;
    std::string rewritten;
    std::vector<std::string> records;
};

// With many lines, the new content and the journal take more than one write each. Some
// lines grow and more shrink, so that the new content is shorter and its cut matters.
Contents contentsOf(int lines) {
    Contents c;
    for (int i = 0; i < lines; ++i) {
        const std::string line = "line " + std::to_string(i) + " of a file that is rewritten";
        c.former += line + "\r\n";
        c.records.push_back(i % 3 == 0   ? "NEW " + line
                            : i % 3 == 1 ? "line " + std::to_string(i)
                                         : line);
        c.rewritten += c.records.back() + "\r\n";
    }
    return c;
}

/// The folders a rewrite touches, with the file and its second link.
struct Scene {
    TempDir dir;
    TempDir state;
    StateFolderAt stateFolder{state.path().string()};
    std::string file = (dir / "f.txt").string();
    std::string link = (dir / "link.txt").string();
    std::vector<fs::path> folders{dir.path(), state / "fr"};

    explicit Scene(Layout layout, const std::string& former) {
        fs::create_directory(state / "fr");
        fs::permissions(state / "fr", fs::perms::owner_all, fs::perm_options::replace);
        dir.create("f.txt", former);
        if (layout == Layout::HardLinked || layout == Layout::HardLinkedOnly)
            fs::create_hard_link(file, link);
    }

    /// What the next run does before it reads the file: the start's recovery, then OPEN.
    void recover() const {
        recoverStateFolder(systemCalls());
        FileUnderTest opener(file);
        opener.file.OPEN(0x22);
        opener.file.CLOSE();
    }

    bool holdsJournal() const {
        for (const fs::path& folder : folders)
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().string().ends_with(".fr-journal"))
                    return true;
        return false;
    }
};

std::vector<DiskOperation> recordRewrite(const Scene& scene, const CrashCase& crash,
                                         const Contents& c) {
    const Layout layout = crash.layout;
    RecordingSystemCalls recorder;
    // The first openat makes the temporary file, or for a file with more links the journal
    // in the state folder.
    if (layout == Layout::NoTemporary || layout == Layout::HardLinkedOnly)
        recorder.failAt("openat", 1, EACCES);
    FileUnderTest f(scene.file, recorder);
    f.file.setHeldBytesInPlace(crash.heldBytes);
    EXPECT_EQ(f.readAndRewrite(c.records), 0);
    EXPECT_EQ(scene.dir.readBack("f.txt"), c.rewritten);
    return recorder.operations;
}

class CrashState : public testing::TestWithParam<CrashCase> {};

// Rebuilds every state that a kill or a power loss during the rewrite can leave, runs what
// the next run does first, and checks the file then holds its former or its new content.
TEST_P(CrashState, LeavesFormerOrNewContentOnceRecovered) {
    const CrashCase& crash = GetParam();
    const Contents c = contentsOf(crash.lines);
    Scene scene(crash.layout, c.former);
    const DiskState initial = DiskState::read(scene.folders);
    const std::vector<DiskOperation> operations = recordRewrite(scene, crash, c);
    ASSERT_GT(operations.size(), 5u);

    int states = 0;
    int tornBeforeRecovery = 0;
    int tornAfterRecovery = 0;
    for (std::size_t point = 0; point <= operations.size(); ++point)
        for (const DiskState& state : crashStates(initial, operations, point)) {
            ++states;
            const std::string when = "crash before operation " + std::to_string(point) +
                                     ", state " + std::to_string(states);
            state.writeTo(scene.folders);
            const std::string before = scene.dir.readBack("f.txt");
            if (before != c.former && before != c.rewritten)
                ++tornBeforeRecovery;
            if (crash.layout == Layout::Plain) {
                EXPECT_TRUE(before == c.former || before == c.rewritten) << when;
            }
            scene.recover();
            const std::string after = scene.dir.readBack("f.txt");
            if (after != c.former && after != c.rewritten)
                ++tornAfterRecovery;
            EXPECT_TRUE(after == c.former || after == c.rewritten)
                << when << ": " << after.size() << " bytes, neither content";
            if (fs::exists(scene.link)) {
                EXPECT_EQ(scene.dir.readBack("link.txt"), after) << when;
            }
            EXPECT_FALSE(scene.holdsJournal()) << when;
        }
    std::cout << crash.name << ": " << operations.size() << " operations, " << states
              << " crash states, " << tornBeforeRecovery << " torn before recovery, "
              << tornAfterRecovery << " after\n";
    if (crash.layout != Layout::Plain) {
        EXPECT_GT(tornBeforeRecovery, 0) << "no state tested the journal's play-back";
    }
}

// A crash while a journal is played back leaves it to be played back again.
TEST_P(CrashState, DuringPlayBackRecoversOnTheNextRun) {
    const CrashCase& crash = GetParam();
    if (crash.layout == Layout::Plain)
        GTEST_SKIP() << "no journal on this path";
    const Contents c = contentsOf(crash.lines);
    Scene scene(crash.layout, c.former);
    const DiskState initial = DiskState::read(scene.folders);
    const std::vector<DiskOperation> operations = recordRewrite(scene, crash, c);

    // A kill just before the file is cut: the journal is hot and the file holds a mix.
    std::size_t cut = 0;
    while (operations[cut].kind != DiskOperation::Kind::Truncate)
        ++cut;
    const DiskState hot = crashStates(initial, operations, cut).front();
    hot.writeTo(scene.folders);
    ASSERT_TRUE(scene.holdsJournal());
    RecordingSystemCalls recorder;
    {
        FileUnderTest opener(scene.file, recorder);
        opener.file.OPEN(0x22);
        opener.file.CLOSE();
    }
    ASSERT_EQ(scene.dir.readBack("f.txt"), c.former);
    const std::vector<DiskOperation>& playBack = recorder.operations;
    ASSERT_GT(playBack.size(), 2u);
    for (std::size_t point = 0; point <= playBack.size(); ++point)
        for (const DiskState& state : crashStates(hot, playBack, point)) {
            state.writeTo(scene.folders);
            scene.recover();
            EXPECT_EQ(scene.dir.readBack("f.txt"), c.former) << "crash before " << point;
            EXPECT_FALSE(scene.holdsJournal()) << "crash before " << point;
        }
}

INSTANTIATE_TEST_SUITE_P(
    TextFile, CrashState,
    testing::Values(CrashCase{"TemporaryFile", Layout::Plain, 12000},
                    CrashCase{"JournalBeside", Layout::NoTemporary, 12000},
                    CrashCase{"JournalInStateFolder", Layout::HardLinked, 12000},
                    CrashCase{"HardLinkedJournalBeside", Layout::HardLinkedOnly, 12000},
                    CrashCase{"SmallJournal", Layout::HardLinked, 3},
                    CrashCase{"NewContentInTheJournal", Layout::HardLinked, 12000, 64 << 10}),
    [](const auto& info) { return std::string(info.param.name); });

/// Holds the first flush of the file system until every file's temporary file is made, so
/// that the files after the first make one batch.
class HeldFirstFlush : public RecordingSystemCalls {
public:
    explicit HeldFirstFlush(int temporaries) : awaited_(temporaries) {}
    int openat(int dirFd, const char* path, int flags, mode_t mode) override {
        const int fd = RecordingSystemCalls::openat(dirFd, path, flags, mode);
        if (fd >= 0 && (flags & O_CREAT) != 0) {
            std::lock_guard lock(heldMutex_);
            ++made_;
            madeOne_.notify_all();
        }
        return fd;
    }
    int syncfs(int fd) override {
        {
            std::unique_lock lock(heldMutex_);
            madeOne_.wait(lock, [this] { return made_ >= awaited_; });
        }
        return RecordingSystemCalls::syncfs(fd);
    }

private:
    std::mutex heldMutex_;
    std::condition_variable madeOne_;
    int made_ = 0;
    const int awaited_;
};

struct BatchCrashCase {
    const char* name;
    const char* call; ///< fails once, at `occurrence`
    int occurrence;
    int rewrittenFiles;
    bool flushesShared; ///< else each temporary file is flushed on its own
};

std::size_t countOf(const std::vector<DiskOperation>& operations, DiskOperation::Kind kind) {
    return static_cast<std::size_t>(
        std::count_if(operations.begin(), operations.end(),
                      [kind](const DiskOperation& operation) { return operation.kind == kind; }));
}

// The most renames between one flush of the file system and the next.
std::size_t largestBatch(const std::vector<DiskOperation>& operations) {
    std::size_t largest = 0;
    std::size_t renames = 0;
    for (const DiskOperation& operation : operations)
        if (operation.kind == DiskOperation::Kind::SyncFileSystem)
            renames = 0;
        else if (operation.kind == DiskOperation::Kind::Rename)
            largest = std::max(largest, ++renames);
    return largest;
}

class CrashStateOfBackgroundCommits : public testing::TestWithParam<BatchCrashCase> {};

// Five files committed in the background, in batches that share a flush of the file system,
// the files after the first batch's all in the next: a crash at any moment leaves each file with
// its former or its new content, never a renamed file without its content, and the run's next start
// finds nothing to play back.
TEST_P(CrashStateOfBackgroundCommits, LeavesEachFileFormerOrNew) {
    const BatchCrashCase& crash = GetParam();
    constexpr int files = 5;
    const Contents c = contentsOf(300);
    Scene scene(Layout::Plain, c.former);
    if (!sharesFlushes(scene.dir.path().string()))
        GTEST_SKIP() << "commits here never share a flush";
    for (int n = 1; n < files; ++n)
        scene.dir.create("f" + std::to_string(n) + ".txt", c.former);
    const DiskState initial = DiskState::read(scene.folders);
    HeldFirstFlush recorder(files);
    recorder.failAt(crash.call, crash.occurrence, EIO);
    {
        CurrentDirectory cwd(scene.dir.path());
        StartupConfig config;
        ProgramState state(config);
        NullWindow window;
        runReplace(state, recorder, window, "of a file", "X", 3);
    }
    ASSERT_TRUE(recorder.failed());
    const std::string rewritten = [&] {
        std::string r = c.former;
        for (std::size_t at = 0; (at = r.find("of a file", at)) != std::string::npos;)
            r.replace(at, 9, "X");
        return r;
    }();
    int rewrittenFiles = 0;
    for (int n = 0; n < files; ++n)
        rewrittenFiles +=
            scene.dir.readBack(n == 0 ? "f.txt" : "f" + std::to_string(n) + ".txt") == rewritten;
    ASSERT_EQ(rewrittenFiles, crash.rewrittenFiles);

    const std::vector<DiskOperation>& operations = recorder.operations;
    using Kind = DiskOperation::Kind;
    if (crash.flushesShared) {
        EXPECT_GE(largestBatch(operations), 2u) << "several files renamed after one flush";
        EXPECT_EQ(countOf(operations, Kind::SyncFile), 0u);
    } else {
        EXPECT_EQ(countOf(operations, Kind::SyncFileSystem), 0u);
        EXPECT_EQ(countOf(operations, Kind::SyncFile), static_cast<std::size_t>(files));
    }
    int states = 0;
    for (std::size_t point = 0; point <= operations.size(); ++point)
        for (const DiskState& state : crashStates(initial, operations, point)) {
            ++states;
            state.writeTo(scene.folders);
            for (int n = 0; n < files; ++n) {
                const std::string name = n == 0 ? "f.txt" : "f" + std::to_string(n) + ".txt";
                const std::string now = scene.dir.readBack(name);
                EXPECT_TRUE(now == c.former || now == rewritten)
                    << name << " after a crash before operation " << point;
            }
            EXPECT_FALSE(scene.holdsJournal());
        }
    std::cout << crash.name << ": " << operations.size() << " operations, " << states
              << " crash states\n";
}

// A rename that fails leaves its file alone; a flush of the file system that fails has every
// temporary flushed on its own.
INSTANTIATE_TEST_SUITE_P(TextFile, CrashStateOfBackgroundCommits,
                         testing::Values(BatchCrashCase{"RenameFails", "renameat", 3, 4, true},
                                         BatchCrashCase{"FlushFails", "syncfs", 1, 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace fr::test
