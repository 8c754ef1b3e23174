/*
 * Tests a CommitPipeline with fake commit strategies that block on latches, so each test decides
 * when every commit ends. The first fixture checks that results come in hand-over order, that the
 * in-flight limit holds back a hand-over, that destruction waits, and that a failure is reported
 * for its own file. The second fixture logs each batch step and each syncfs in one shared log, to
 * check how commits handed over together share one file-system flush and when they fall back to
 * committing alone.
 */
#include "engine/commit/CommitPipeline.h"

#include "engine/system/SystemCalls.h"
#include "tests/support/FaultySystemCalls.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fr::test {
namespace {

using namespace std::chrono_literals;

/// A gate that a fake commit waits at until the test opens it.
class Latch {
public:
    // The flag is set under the lock, so a thread that calls wait() afterwards sees it and passes
    // at once. The latch never closes again.
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups and an open() that came before this wait().
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

/// A commit that waits for its latch, then ends as it was told, and says that it ran.
class FakeCommit : public CommitStrategy {
public:
    FakeCommit(Latch& latch, RewriteFailure ending, std::atomic<int>& finished)
        : latch_(latch), ending_(ending), finished_(finished) {}
    RewriteFailure append(std::string_view) override { return RewriteFailure::None; }
    RewriteFailure appendFormer(std::int64_t, std::int64_t) override {
        return RewriteFailure::None;
    }
    RewriteFailure restart() override { return RewriteFailure::None; }
    // Blocks the worker thread running it until the test opens the latch. The count rises only
    // after that, so waitUntilFinished counts only commits that have really ended.
    RewriteFailure commit() override {
        latch_.wait();
        ++finished_;
        return ending_;
    }

private:
    Latch& latch_;
    RewriteFailure ending_;
    std::atomic<int>& finished_;
};

/// A pipeline of fake commits, one latch each, numbered from 1 as the run numbers files.
class CommitPipelineTest : public testing::Test {
protected:
    void makePipeline(std::size_t workers, std::size_t limit, std::size_t commits) {
        // One latch more than there are commits, so a file number indexes its own latch directly
        // and index 0 stays unused.
        latches = std::vector<Latch>(commits + 1);
        pipeline = std::make_unique<CommitPipeline>(systemCalls(), workers, limit);
    }
    void handOver(int fileNo, RewriteFailure ending = RewriteFailure::None) {
        // The note is {fileNo, fileNo * 10}, so the tests can check it came back unchanged, e.g.
        // file 3 comes back with lastLine 30.
        pipeline->handOver(std::make_unique<FakeCommit>(latches[static_cast<std::size_t>(fileNo)],
                                                        ending, finished),
                           -1, {fileNo, fileNo * 10});
    }
    // Waits until `count` commits have ended, so that a check never races them.
    void waitUntilFinished(int count) {
        // Polls every millisecond instead of waiting on a signal, because `finished` is a plain
        // atomic counter.
        while (finished < count)
            std::this_thread::sleep_for(1ms);
    }

    std::vector<Latch> latches;
    std::atomic<int> finished = 0;
    std::unique_ptr<CommitPipeline> pipeline;
};

TEST_F(CommitPipelineTest, ResultsComeInHandOverOrderWhenALaterCommitFinishesFirst) {
    // Three workers, so all three commits run at once.
    makePipeline(3, 8, 3);
    for (int n = 1; n <= 3; ++n)
        handOver(n);
    latches[3].open();
    latches[2].open();
    waitUntilFinished(2);
    // Commits 2 and 3 have ended, but without waiting nothing is returned, because results leave
    // only in hand-over order and file 1 is still blocked.
    EXPECT_FALSE(pipeline->takeResult(false)) << "the oldest is still running";
    latches[1].open();
    for (int n = 1; n <= 3; ++n) {
        const std::optional<CommitResult> result = pipeline->takeResult(true);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->note.fileNo, n);
        EXPECT_EQ(result->note.lastLine, n * 10);
        EXPECT_EQ(result->failure, RewriteFailure::None);
    }
    EXPECT_FALSE(pipeline->takeResult(true)) << "none is left";
}

TEST_F(CommitPipelineTest, WithTheLimitInFlightTheNextHandOverWaits) {
    // A limit of 2 in flight on 2 workers: the third hand-over must block until a commit ends.
    makePipeline(2, 2, 3);
    handOver(1);
    handOver(2);
    auto third = std::async(std::launch::async, [this] { handOver(3); });
    // The 50 ms timeout shows that the third hand-over is still blocked while both commits wait at
    // their latches.
    EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);
    latches[1].open();
    third.get();
    latches[2].open();
    latches[3].open();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(pipeline->takeResult(true)->note.fileNo, n);
}

TEST_F(CommitPipelineTest, DestructionWaitsForEveryCommit) {
    makePipeline(2, 4, 3);
    for (int n = 1; n <= 3; ++n)
        handOver(n);
    // Resetting the pointer runs the pipeline's destructor on another thread, because that
    // destructor blocks until every commit ends.
    auto destroyed = std::async(std::launch::async, [this] { pipeline.reset(); });
    EXPECT_EQ(destroyed.wait_for(50ms), std::future_status::timeout);
    for (int n = 1; n <= 3; ++n)
        latches[static_cast<std::size_t>(n)].open();
    destroyed.get();
    EXPECT_EQ(finished, 3);
}

TEST_F(CommitPipelineTest, AFailureAmongManyInFlightComesOnceForItsOwnFile) {
    // Four workers for six commits, so files 5 and 6 start only once earlier ones end. The latches
    // open in reverse order.
    makePipeline(4, 8, 6);
    for (int n = 1; n <= 6; ++n)
        handOver(n, n == 4 ? RewriteFailure::NotDurable : RewriteFailure::None);
    for (int n = 6; n >= 1; --n)
        latches[static_cast<std::size_t>(n)].open();
    std::vector<std::pair<int, RewriteFailure>> results;
    // A waiting takeResult returns nothing once no commit is left, which ends the loop.
    while (const std::optional<CommitResult> result = pipeline->takeResult(true))
        results.emplace_back(result->note.fileNo, result->failure);
    const std::vector<std::pair<int, RewriteFailure>> expected = {
        {1, RewriteFailure::None},       {2, RewriteFailure::None}, {3, RewriteFailure::None},
        {4, RewriteFailure::NotDurable}, {5, RewriteFailure::None}, {6, RewriteFailure::None}};
    EXPECT_EQ(results, expected);
}

/// What the commits of a batch and the flushes between them did, one line each.
class StepLog {
public:
    // Commits log from worker threads, so every access to the text takes the lock.
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        text_ += line + "\n";
    }
    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

/// The system calls, with each syncfs in the log.
class LoggedFlushes : public FaultySystemCalls {
public:
    explicit LoggedFlushes(StepLog& log) : log_(log) {}
    int syncfs(int fd) override {
        const int result = FaultySystemCalls::syncfs(fd);
        // Logs the result that FaultySystemCalls chose, so an injected failure shows in the log as
        // "syncfs failed".
        log_.add(result == 0 ? "syncfs" : "syncfs failed");
        return result;
    }

private:
    StepLog& log_;
};

/// A commit that can join a batch: it logs each step it takes. Its writing out waits for its
/// latch, after it says that it has begun.
class FakeBatchCommit : public CommitStrategy {
public:
    FakeBatchCommit(int number, StepLog& log, Latch& begun, Latch& latch, int fileSystemFd)
        : name_(std::to_string(number)), log_(log), begun_(begun), latch_(latch),
          fileSystemFd_(fileSystemFd) {}
    RewriteFailure append(std::string_view) override { return RewriteFailure::None; }
    RewriteFailure appendFormer(std::int64_t, std::int64_t) override {
        return RewriteFailure::None;
    }
    RewriteFailure restart() override { return RewriteFailure::None; }
    RewriteFailure commit() override { return logged("alone " + name_); }
    // Every commit names the same descriptor, so all of them count as being on one file system and
    // can share a flush.
    std::optional<FlushableFileSystem> sharedFlush() const override {
        return FlushableFileSystem{fileSystemFd_, 1};
    }
    RewriteFailure writeOut() override {
        // Opens `begun` before blocking, so the test knows this commit has reached its writing
        // out.
        begun_.open();
        latch_.wait();
        return logged("write " + name_);
    }
    RewriteFailure putInPlace(bool fileSystemFlushed) override {
        // The log tells apart a put-in-place after a successful shared flush from one that must
        // flush on its own.
        return logged((fileSystemFlushed ? "place " : "flush and place ") + name_);
    }
    RewriteFailure makeDurable() override { return logged("durable " + name_); }

private:
    RewriteFailure logged(const std::string& line) {
        log_.add(line);
        return RewriteFailure::None;
    }

    std::string name_;
    StepLog& log_;
    Latch& begun_;
    Latch& latch_;
    int fileSystemFd_;
};

/// A pipeline of at most 4 commits a batch on 3 workers. The first commit's batch is held
/// until release(), so that the commits handed over meanwhile wait for the next.
class BatchPipelineTest : public testing::Test {
protected:
    // The `open` latch starts open, so every commit except the first passes its writing out
    // without waiting.
    BatchPipelineTest() { open.open(); }
    ~BatchPipelineTest() override {
        // The pipeline goes first: its destruction waits for commits that may still call syncfs on
        // the descriptor, which is closed only afterwards.
        pipeline.reset();
        ::close(fileSystemFd);
    }
    void handOver(int count) {
        for (int n = 1; n <= count; ++n) {
            pipeline->handOver(std::make_unique<FakeBatchCommit>(
                                   n, log, begun, n == 1 ? held : open, fileSystemFd),
                               -1, {n, n});
            // Waiting until commit 1 is in its writing out makes its batch hold commit 1 alone.
            // Every later commit is then handed over while that batch is held.
            if (n == 1)
                begun.wait();
        }
    }
    void release() {
        held.open();
        // After waitForAll every step has been logged, so the log can be checked in full.
        pipeline->waitForAll();
    }

    StepLog log;
    LoggedFlushes system{log};
    int fileSystemFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Latch begun;
    Latch held;
    Latch open;
    // 3 workers, at most 16 in flight and at most 4 commits a batch, as the fixture's comment
    // says.
    std::unique_ptr<CommitPipeline> pipeline = std::make_unique<CommitPipeline>(system, 3, 16, 4);
};

TEST_F(BatchPipelineTest, CommitsHandedOverWhileABatchRunsShareTheNextFlush) {
    handOver(6);
    release();
    // Commit 1 forms its own batch. Commits 2 to 5 fill the next one at its limit of four, and
    // commit 6 waits for a third. Each batch writes everything out, flushes once, then places all
    // of its commits and makes them durable.
    EXPECT_EQ(log.text(), R"(write 1
syncfs
place 1
durable 1
write 2
write 3
write 4
write 5
syncfs
place 2
place 3
place 4
place 5
durable 2
durable 3
durable 4
durable 5
write 6
syncfs
place 6
durable 6
)");
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(pipeline->takeResult(true)->note.fileNo, n);
}

// The failed flush may have met a write-back error of a file not yet committed: each is
// flushed alone, its own fsync telling its error.
TEST_F(BatchPipelineTest, AfterAFailedFlushEachCommitIsFlushedAlone) {
    // Only the first syncfs fails, with EIO.
    system.failAt("syncfs", 1, EIO);
    handOver(2);
    release();
    EXPECT_EQ(log.text(), R"(write 1
syncfs failed
flush and place 1
durable 1
alone 2
)");
}

TEST_F(BatchPipelineTest, WhileOthersLeaveMuchUnwrittenEachCommitIsFlushedAlone) {
    // Two rounds with a new pipeline each: first the system reports 64 MiB not yet written, then
    // the query for unwritten bytes fails. In both rounds the single commit is expected to take
    // the commit() path alone.
    for (const std::int64_t unwritten : {std::int64_t{64} << 20, std::int64_t{-1}}) {
        if (unwritten < 0) {
            // The count is reset, so in the second round only the failing call decides the
            // outcome.
            system.unwritten = 0;
            system.failFromNow("unwrittenBytes", ENOENT);
        } else
            system.unwritten = unwritten;
        pipeline = std::make_unique<CommitPipeline>(system, 3, 16, 4);
        pipeline->handOver(std::make_unique<FakeBatchCommit>(1, log, begun, open, fileSystemFd), -1,
                           {1, 1});
        pipeline->waitForAll();
    }
    EXPECT_EQ(log.text(), "alone 1\nalone 1\n") << "neither a busy nor an unknown system";
}

} // namespace
} // namespace fr::test
