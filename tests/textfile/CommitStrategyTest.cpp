/*
 * Runs the same four checks on both ways of committing new content, a temporary file and a
 * journal. SetUp opens the file and finds its folder entry as the text file does, filling a
 * RewriteTarget that the strategy is built from. Each test appends bytes, then commits, restarts
 * or drops the strategy, and checks the file's bytes and that neither the file's folder nor the
 * state folder keeps a leftover.
 */
#include "engine/textfile/DirectoryCache.h"
#include "engine/textfile/JournalCommit.h"
#include "engine/textfile/SystemCalls.h"
#include "engine/textfile/TemporaryFileCommit.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <unistd.h>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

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
        // The "fr" subfolder of the state folder must exist before a strategy runs, and
        // leftNothingBehind requires it to be empty.
        fs::create_directory(state / "fr");
        dir.create("f.txt", former);
        target.name = (dir / "f.txt").string();
        target.fd = ::open(target.name.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(target.fd, 0);
        ASSERT_EQ(::fstat(target.fd, &target.opened), 0);
        target.entryName = "f.txt";
        // The device and inode from the opening status identify the folder entry in the cache.
        target.directory = directories.open(dir.path().string(), "f.txt", target.opened.st_dev,
                                            target.opened.st_ino);
        ASSERT_NE(target.directory, nullptr);
        // TemporaryFileCommit is made through create, whose result can be null, hence the check
        // below; JournalCommit is constructed directly.
        if (GetParam() == Strategy::TemporaryFile)
            strategy = TemporaryFileCommit::create(systemCalls(), target);
        else
            strategy = std::make_unique<JournalCommit>(systemCalls(), target);
        ASSERT_NE(strategy, nullptr);
    }
    void TearDown() override {
        // The strategy is dropped before target.fd is closed, because the strategy was given that
        // descriptor through target.
        strategy.reset();
        ::close(target.fd);
    }

    bool leftNothingBehind() const {
        return namesIn(dir.path()) == std::set<std::string>{"f.txt"} && fs::is_empty(state / "fr");
    }

    TempDir dir;
    TempDir state;
    // Members are built in declaration order, so state exists before the state folder is pointed
    // at it, and that lasts for the fixture's lifetime.
    StateFolderAt stateFolder{state.path().string()};
    DirectoryCache directories{systemCalls()};
    RewriteTarget target;
    std::unique_ptr<CommitStrategy> strategy;
};

TEST_P(CommitStrategyTest, CommitsTheAppendedAndTheFormerBytesInOrder) {
    ASSERT_EQ(strategy->append("ONE\r\n"), 0);
    // Copies former's bytes from offset 5 to its end at 10, which is "two\r\n", after the new
    // first line.
    ASSERT_EQ(strategy->appendFormer(5, 10), 0);
    ASSERT_EQ(dir.readBack("f.txt"), former) << "nothing reaches the file before the commit";
    EXPECT_EQ(strategy->commit(), 0);
    EXPECT_EQ(dir.readBack("f.txt"), "ONE\r\ntwo\r\n");
    EXPECT_TRUE(leftNothingBehind());
}

TEST_P(CommitStrategyTest, RestartDropsWhatWasAppended) {
    ASSERT_EQ(strategy->append(std::string(300000, 'x')), 0);
    ASSERT_EQ(strategy->restart(), 0);
    ASSERT_EQ(strategy->append("new\r\n"), 0);
    EXPECT_EQ(strategy->commit(), 0);
    EXPECT_EQ(dir.readBack("f.txt"), "new\r\n");
    EXPECT_TRUE(leftNothingBehind());
}

TEST_P(CommitStrategyTest, WithoutACommitTheFileAndItsFolderStayAsTheyWere) {
    ASSERT_EQ(strategy->append(std::string(300000, 'x')), 0);
    // Dropping the strategy without a commit must undo everything, including the 300000 appended
    // bytes.
    strategy.reset();
    EXPECT_EQ(dir.readBack("f.txt"), former);
    EXPECT_TRUE(leftNothingBehind());
}

TEST_P(CommitStrategyTest, AFileChangedSinceItWasOpenedKeepsTheOtherProgramsContent) {
    ASSERT_EQ(strategy->append("mine\r\n"), 0);
    // Another writer adds 8 bytes at offset 10 after the target was opened; commit then returns 89
    // and leaves the file as that writer left it.
    ASSERT_EQ(::pwrite(target.fd, "theirs\r\n", 8, 10), 8);
    EXPECT_EQ(strategy->commit(), 89);
    EXPECT_EQ(dir.readBack("f.txt"), former + "theirs\r\n");
    EXPECT_TRUE(leftNothingBehind());
}

INSTANTIATE_TEST_SUITE_P(TextFile, CommitStrategyTest,
                         testing::Values(Strategy::TemporaryFile, Strategy::Journal),
                         [](const auto& info) {
                             // The test names show the strategy under test.
                             return info.param == Strategy::Journal ? "Journal" : "TemporaryFile";
                         });

} // namespace
} // namespace fr::test
