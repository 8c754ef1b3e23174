#include "engine/state/ErrorCodes.h"
#include "tests/run/RecordingWindow.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/ReplaceRun.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unistd.h>

namespace fr {
namespace {

namespace fs = std::filesystem;
using test::CurrentDirectory;
using test::RecordingWindow;
using test::TempDir;

std::string formerOf(int n) {
    return "file " + std::to_string(n) + " foo\r\nfoo and foo\r\n";
}
std::string rewrittenOf(int n) {
    return "file " + std::to_string(n) + " foo+\r\nfoo+ and foo+\r\n";
}
std::string nameOf(int n) {
    return "f" + std::to_string(100 + n) + ".txt";
}

// The files reported with the writing message, in the order shown, with their codes.
std::vector<std::pair<int, int>> reportedWrites(const std::string& record) {
    const std::string message = "An error occurred while writing: f";
    std::vector<std::pair<int, int>> reported;
    for (std::size_t at = 0; (at = record.find(message, at)) != std::string::npos;) {
        at += message.size();
        reported.emplace_back(std::stoi(record.substr(at, 3)) - 100,
                              std::stoi(record.substr(record.find("Error: (", at) + 8)));
    }
    return reported;
}

// A folder of `count` files that all match, and what a run over it shows.
class BackgroundCommitTest : public ::testing::Test {
protected:
    void makeFiles(int count) {
        for (int n = 0; n < count; ++n)
            dir.create(nameOf(n), formerOf(n));
    }

    // Runs foo -> foo+ over *.txt, so that a file rewritten twice shows it; `workers` 0 commits in
    // CLOSE itself.
    std::string run(std::size_t workers, std::size_t batch = TextFile::defaultCommitBatch) {
        return runThrough(system, workers, batch);
    }
    std::string runThrough(test::FaultySystemCalls& calls, std::size_t workers,
                           std::size_t batch = TextFile::defaultCommitBatch) {
        RecordingWindow window;
        test::runReplace(state, calls, window, "foo", "foo+", workers, batch);
        return window.record();
    }

    std::set<std::string> hiddenNames() const {
        std::set<std::string> hidden;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().front() == '.')
                hidden.insert(entry.path().filename().string());
        return hidden;
    }

    StartupConfig config;
    ProgramState state{config};
    test::FaultySystemCalls system;
    TempDir stateDir;
    test::StateFolderAt stateFolder{stateDir.path().string()};
    TempDir dir;
    CurrentDirectory cwd{dir.path()};
};

// Links that lead to listed files, before and after them, see each rewrite done: every
// file ends as it would with each commit finished in CLOSE.
TEST_F(BackgroundCommitTest, RunShowsAndWritesWhatCommitsInCloseDo) {
    auto makeScene = [this] {
        makeFiles(40);
        fs::create_symlink(nameOf(30), dir / "a-link.txt");
        fs::create_symlink(nameOf(3), dir / "z-link.txt");
        fs::create_hard_link(dir / nameOf(7), dir / "hard.txt");
    };
    auto contents = [this] {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            all.push_back(entry.path().filename().string() + ": " +
                          dir.readBack(entry.path().filename().string()));
        std::sort(all.begin(), all.end());
        return all;
    };
    makeScene();
    const std::string inClose = run(0);
    const std::vector<std::string> afterClose = contents();
    for (const auto& entry : fs::directory_iterator(dir.path()))
        fs::remove(entry.path());
    state.MatchesFound = state.FilesFound = 0;

    makeScene();
    EXPECT_EQ(run(3), inClose);
    EXPECT_EQ(contents(), afterClose);
    EXPECT_EQ(dir.readBack(nameOf(30)), "file 30 foo++\r\nfoo++ and foo++\r\n");
    EXPECT_EQ(hiddenNames(), std::set<std::string>{});
}

// Failures while many commits are in flight: each failed file is reported once, with the
// writing message, in file order, before the run ends. A file whose commit failed keeps its
// former content; one whose folder could not be flushed after its rename has its new content
// and is reported with 90; the others are rewritten. An fsync fails either way: that of a
// temporary file, or a folder flush that every rename it covered reports. Each commit is
// flushed on its own, as where the file system cannot be flushed whole.
TEST_F(BackgroundCommitTest, FailuresAmongManyInFlightAreEachReportedOnceInFileOrder) {
    makeFiles(30);
    system.failAt("renameat", 4, EIO);
    system.failAt("renameat", 11, ENOSPC);
    system.failAt("renameat", 12, EIO);
    system.failAt("fchmod", 20, EIO);
    system.failAt("fsync", 30, EIO);
    const std::string record = run(4, 1);

    std::map<int, int> codes; // by file
    std::vector<int> reported;
    for (const auto& [n, code] : reportedWrites(record)) {
        reported.push_back(n);
        codes[n] = code;
    }
    ASSERT_GE(reported.size(), 5u) << record;
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end())) << record;
    EXPECT_EQ(codes.size(), reported.size()) << "a file reported twice: " << record;
    EXPECT_TRUE(record.ends_with("EnableControls 18 19\n")) << record;
    for (int n = 0; n < 30; ++n) {
        const auto code = codes.find(n);
        const bool former = code != codes.end() && code->second != errorcode::fileSystemError;
        EXPECT_EQ(dir.readBack(nameOf(n)), former ? formerOf(n) : rewrittenOf(n)) << n;
    }
    EXPECT_EQ(state.FilesFound, 30);
    EXPECT_EQ(hiddenNames(), std::set<std::string>{});
}

/// Fails every fsync of one file's temporary file: a write-back error of that file, which
/// only its own flush tells.
class FailingFlushOf : public test::FaultySystemCalls {
public:
    explicit FailingFlushOf(int n) : prefix_("." + nameOf(n) + ".fr-") {}
    int openat(int dirFd, const char* path, int flags, mode_t mode) override {
        const int fd = FaultySystemCalls::openat(dirFd, path, flags, mode);
        if (fd >= 0 && std::string_view(path).starts_with(prefix_)) {
            std::lock_guard lock(mutex_);
            temporaries_.insert(fd);
        }
        return fd;
    }
    int close(int fd) override {
        {
            std::lock_guard lock(mutex_);
            temporaries_.erase(fd);
        }
        return FaultySystemCalls::close(fd);
    }
    int fsync(int fd) override {
        {
            std::lock_guard lock(mutex_);
            if (temporaries_.contains(fd)) {
                errno = EIO;
                return -1;
            }
        }
        return FaultySystemCalls::fsync(fd);
    }

private:
    std::string prefix_;
    std::mutex mutex_;
    std::set<int> temporaries_;
};

struct BatchFault {
    const char* name;
    const char* call; ///< fails once, at `occurrence`; "" for none
    int occurrence;
    int error;
    int writeBackErrorOf;   ///< the file whose temporary's every fsync fails; -1 for none
    std::int64_t unwritten; ///< what others leave unwritten, as the system tells
    int flushesOfTheFileSystem;
};

// A flush of the file system that fails has each commit from then on flushed on its own,
// and a write-back error that it reports is found by the fsync of the file it hurt.
const BatchFault batchFaults[] = {
    {"FlushOfTheFileSystemFails", "syncfs", 1, EIO, -1, 0, 1},
    {"FlushOfTheFileSystemUnavailable", "syncfs", 1, ENOSYS, -1, 0, 1},
    {"WriteBackErrorOfTheFirstFile", "syncfs", 1, EIO, 0, 0, 1},
    {"WriteBackErrorOfALaterFile", "syncfs", 1, EIO, 17, 0, 1},
    {"UnwrittenBytesUnknown", "unwrittenBytes", 1, EIO, -1, 0, 0},
    {"OthersLeaveMuchUnwritten", "", 0, 0, -1, std::int64_t{64} << 20, 0},
};

class BatchFaultTest : public BackgroundCommitTest,
                       public ::testing::WithParamInterface<BatchFault> {};

TEST_P(BatchFaultTest, EachFileIsRewrittenOrReportedAndKeepsItsFormerContent) {
    const BatchFault& fault = GetParam();
    if (!test::sharesFlushes(dir.path().string()))
        GTEST_SKIP() << "commits here never share a flush";
    makeFiles(30);
    FailingFlushOf calls(fault.writeBackErrorOf);
    if (*fault.call != '\0')
        calls.failAt(fault.call, fault.occurrence, fault.error);
    calls.unwritten = fault.unwritten;
    const std::string record = runThrough(calls, 4);

    const std::map<std::string, int> counts = calls.counts();
    const auto flushes = counts.find("syncfs");
    EXPECT_EQ(flushes == counts.end() ? 0 : flushes->second, fault.flushesOfTheFileSystem);
    std::vector<std::pair<int, int>> expected;
    if (fault.writeBackErrorOf >= 0)
        expected.emplace_back(fault.writeBackErrorOf, errorcode::accessDenied);
    EXPECT_EQ(reportedWrites(record), expected) << record;
    EXPECT_TRUE(record.ends_with("EnableControls 18 19\n")) << record;
    for (int n = 0; n < 30; ++n)
        EXPECT_EQ(dir.readBack(nameOf(n)),
                  n == fault.writeBackErrorOf ? formerOf(n) : rewrittenOf(n))
            << n;
    EXPECT_EQ(hiddenNames(), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(InABatch, BatchFaultTest, ::testing::ValuesIn(batchFaults),
                         [](const auto& info) { return std::string(info.param.name); });

/// Fails the rename that puts one file's new content in place, whichever thread makes it.
class FailingRenameOf : public test::FaultySystemCalls {
public:
    explicit FailingRenameOf(std::string name) : name_(std::move(name)) {}
    int renameat(int fromDirFd, const char* from, int toDirFd, const char* to) override {
        if (name_ == to) {
            errno = EIO;
            return -1;
        }
        return FaultySystemCalls::renameat(fromDirFd, from, toDirFd, to);
    }

private:
    std::string name_;
};

// The 7th file's commit fails in the background and the 8th cannot be opened: the 7th's box
// comes first, while the window shows its number, "Writing: " with its name and its last
// line; then the 8th file's progress comes back for its own box.
TEST_F(BackgroundCommitTest, AFailedCommitIsShownInFileOrderUnderItsOwnFile) {
    makeFiles(8);
    fs::permissions(dir / nameOf(7), fs::perms::owner_read, fs::perm_options::replace);
    FailingRenameOf failing(nameOf(6));
    test::RecordingWindow window({true, &state});
    test::runReplace(state, failing, window, "foo", "foo+", 3);
    const std::string record = window.record();
    const std::string writingBox = R"(SetControlText 16 "Writing: f106.txt     "
Redisplay 15 17 [FileNo 7, LineNo 2]
ShowMessage "An error occurred while writing: f106.txt     |Error: (5) Access Denied" [LineNo 2]
)";
    const std::string openingBox = R"(SetControlText 16 "Opening: f107.txt     "
Redisplay 15 17 [FileNo 8, LineNo 0]
ShowMessage "An error occurred while opening: f107.txt     |Error: (5) Access Denied" [LineNo 0]
)";
    const std::size_t writing = record.find(writingBox);
    ASSERT_NE(writing, std::string::npos) << record;
    EXPECT_LT(writing, record.find(openingBox)) << record;
    EXPECT_EQ(record.find("ShowMessage", writing + writingBox.size()),
              record.find(openingBox) + openingBox.find("ShowMessage"))
        << "no other box between: " << record;
    EXPECT_EQ(dir.readBack(nameOf(6)), formerOf(6));
    EXPECT_EQ(dir.readBack(nameOf(5)), rewrittenOf(5));
}

} // namespace
} // namespace fr
