/*
 * Runs the same checks on both commit strategies, a temporary file and a journal, each built on a
 * real file opened and located as the text file does it. The checks cover the content after a
 * commit, after a restart and after dropping the strategy uncommitted, and the refusal to
 * overwrite a change made by another program. Journal-only tests check spilling past a small bound
 * and a change that lands while the journal's folder is flushed. Each test also requires that no
 * stray file is left in the file's folder or in the private state folder.
 */
#include "engine/commit/JournalCommit.h"
#include "engine/commit/TemporaryFileCommit.h"
#include "engine/system/DirectoryCache.h"
#include "engine/system/SystemCalls.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <unistd.h>
#include <utility>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

// Ten bytes: "one\r\n" at offsets 0 to 4, "two\r\n" at 5 to 9.
const std::string former = "one\r\ntwo\r\n";

enum class Strategy { TemporaryFile, Journal };

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

/// An open file and the strategy under test, made as the text file makes them.
class CommitStrategyTest : public testing::TestWithParam<Strategy> {
protected:
    void SetUp() override {
        fs::create_directory(state / "fr");
        // The state folder gets owner-only permissions. leftNothingBehind later requires it to be
        // empty.
        fs::permissions(state / "fr", fs::perms::owner_all, fs::perm_options::replace);
        dir.create("f.txt", former);
        target.name = (dir / "f.txt").string();
        target.fd = ::open(target.name.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(target.fd, 0);
        ASSERT_EQ(::fstat(target.fd, &target.opened), 0);
        target.entryName = "f.txt";
        // The directory is opened with the device and inode from fstat, so it is tied to the file
        // that was actually opened.
        target.directory = directories.open(dir.path().string(), "f.txt", target.opened.st_dev,
                                            target.opened.st_ino);
        ASSERT_NE(target.directory, nullptr);
        if (GetParam() == Strategy::TemporaryFile) {
            std::unique_ptr<TemporaryFileCommit> temporary;
            ASSERT_EQ(TemporaryFileCommit::create(systemCalls(), target, temporary),
                      TemporaryFileCommit::Made::Yes);
            strategy = std::move(temporary);
        } else {
            strategy = std::make_unique<JournalCommit>(systemCalls(), target);
        }
        ASSERT_NE(strategy, nullptr);
    }
    void TearDown() override {
        strategy.reset();
        ::close(target.fd);
    }

    // Only the target file may remain beside it, and the state folder must be empty: no temporary
    // file or journal left over.
    bool leftNothingBehind() const {
        return namesIn(dir.path()) == std::set<std::string>{"f.txt"} && fs::is_empty(state / "fr");
    }

    TempDir dir;
    TempDir state;
    // Declared after `state`, so the state folder's path exists when this member is built.
    StateFolderAt stateFolder{state.path().string()};
    DirectoryCache directories{systemCalls()};
    RewriteTarget target;
    std::unique_ptr<CommitStrategy> strategy;
};

TEST_P(CommitStrategyTest, CommitsTheAppendedAndTheFormerBytesInOrder) {
    ASSERT_EQ(strategy->append("ONE\r\n"), RewriteFailure::None);
    // Copies the former bytes from 5 up to 10, "two\r\n", after the appended line.
    ASSERT_EQ(strategy->appendFormer(5, 10), RewriteFailure::None);
    ASSERT_EQ(dir.readBack("f.txt"), former) << "nothing reaches the file before the commit";
    EXPECT_EQ(strategy->commit(), RewriteFailure::None);
    EXPECT_EQ(dir.readBack("f.txt"), "ONE\r\ntwo\r\n");
    EXPECT_TRUE(leftNothingBehind());
}

TEST_P(CommitStrategyTest, RestartDropsWhatWasAppended) {
    ASSERT_EQ(strategy->append(std::string(300000, 'x')), RewriteFailure::None);
    ASSERT_EQ(strategy->restart(), RewriteFailure::None);
    ASSERT_EQ(strategy->append("new\r\n"), RewriteFailure::None);
    EXPECT_EQ(strategy->commit(), RewriteFailure::None);
    EXPECT_EQ(dir.readBack("f.txt"), "new\r\n");
    EXPECT_TRUE(leftNothingBehind());
}

TEST_P(CommitStrategyTest, WithoutACommitTheFileAndItsFolderStayAsTheyWere) {
    ASSERT_EQ(strategy->append(std::string(300000, 'x')), RewriteFailure::None);
    // Destroying the strategy without a commit must undo everything it prepared.
    strategy.reset();
    EXPECT_EQ(dir.readBack("f.txt"), former);
    EXPECT_TRUE(leftNothingBehind());
}

TEST_P(CommitStrategyTest, AFileChangedSinceItWasOpenedKeepsTheOtherProgramsContent) {
    ASSERT_EQ(strategy->append("mine\r\n"), RewriteFailure::None);
    // Another program appends at offset 10, the former end, after the strategy saw the file.
    ASSERT_EQ(::pwrite(target.fd, "theirs\r\n", 8, 10), 8);
    EXPECT_EQ(strategy->commit(), RewriteFailure::ChangedMeanwhile);
    EXPECT_EQ(dir.readBack("f.txt"), former + "theirs\r\n");
    EXPECT_TRUE(leftNothingBehind());
}

/// Reports another program's write to the file as the journal's folder is flushed: after
/// the journal is durable, before the first byte of the file changes.
class ChangedAfterTheJournal : public PosixSystemCalls {
public:
    int target = -1;
    int fsync(int fd) override {
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && target >= 0) {
            // std::exchange clears the target, so only the first folder fsync writes and later
            // ones pass through.
            EXPECT_EQ(::pwrite(std::exchange(target, -1), "theirs\r\n", 8, 10), 8);
        }
        return PosixSystemCalls::fsync(fd);
    }
};

class JournalCommitTest : public CommitStrategyTest {};

// With a small bound, most of the new content goes to the journal after the former one.
TEST_P(JournalCommitTest, NewContentBeyondTheBoundWaitsInTheJournal) {
    // A bound of 64 bytes, so most of the forty lines cannot stay in memory.
    JournalCommit commit(systemCalls(), target, 64);
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the new content\r\n";
        ASSERT_EQ(commit.append(line), RewriteFailure::None);
        expected += line;
    }
    ASSERT_TRUE(fs::exists(dir / ".f.txt.fr-journal")) << "the journal holds what was spilled";
    EXPECT_EQ(dir.readBack("f.txt"), former);
    ASSERT_EQ(commit.restart(), RewriteFailure::None);
    // Keeps the second half of the lines, so the commit must drop all that was spilled before the
    // restart.
    expected.erase(0, expected.size() / 2);
    ASSERT_EQ(commit.append(expected), RewriteFailure::None);
    EXPECT_EQ(commit.commit(), RewriteFailure::None);
    EXPECT_EQ(dir.readBack("f.txt"), expected);
    EXPECT_TRUE(leftNothingBehind());
}

TEST_P(JournalCommitTest, AChangeMadeWhileTheJournalIsWrittenIsKept) {
    ChangedAfterTheJournal system;
    system.target = target.fd;
    JournalCommit commit(system, target);
    ASSERT_EQ(commit.append("mine\r\n"), RewriteFailure::None);
    EXPECT_EQ(commit.commit(), RewriteFailure::ChangedMeanwhile);
    EXPECT_EQ(dir.readBack("f.txt"), former + "theirs\r\n");
    EXPECT_TRUE(leftNothingBehind());
}

// These tests build a JournalCommit directly, so the suite runs with the journal parameter only.
INSTANTIATE_TEST_SUITE_P(TextFile, JournalCommitTest, testing::Values(Strategy::Journal),
                         [](const auto&) { return "Journal"; });

INSTANTIATE_TEST_SUITE_P(TextFile, CommitStrategyTest,
                         testing::Values(Strategy::TemporaryFile, Strategy::Journal),
                         [](const auto& info) {
                             return info.param == Strategy::Journal ? "Journal" : "TemporaryFile";
                         });

} // namespace
} // namespace fr::test
