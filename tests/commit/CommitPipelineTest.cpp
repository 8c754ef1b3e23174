#include "engine/commit/CommitPipeline.h"

#include "engine/system/SystemCalls.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fr::test {
namespace {

using namespace std::chrono_literals;

/// A gate that a fake commit waits at until the test opens it.
class Latch {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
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
        latches = std::vector<Latch>(commits + 1);
        pipeline = std::make_unique<CommitPipeline>(systemCalls(), workers, limit);
    }
    void handOver(int fileNo, RewriteFailure ending = RewriteFailure::None) {
        pipeline->handOver(std::make_unique<FakeCommit>(latches[static_cast<std::size_t>(fileNo)],
                                                        ending, finished),
                           -1, {fileNo, fileNo * 10});
    }
    // Waits until `count` commits have ended, so that a check never races them.
    void waitUntilFinished(int count) {
        while (finished < count)
            std::this_thread::sleep_for(1ms);
    }

    std::vector<Latch> latches;
    std::atomic<int> finished = 0;
    std::unique_ptr<CommitPipeline> pipeline;
};

TEST_F(CommitPipelineTest, ResultsComeInHandOverOrderWhenALaterCommitFinishesFirst) {
    makePipeline(3, 8, 3);
    for (int n = 1; n <= 3; ++n)
        handOver(n);
    latches[3].open();
    latches[2].open();
    waitUntilFinished(2);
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
    makePipeline(2, 2, 3);
    handOver(1);
    handOver(2);
    auto third = std::async(std::launch::async, [this] { handOver(3); });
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
    auto destroyed = std::async(std::launch::async, [this] { pipeline.reset(); });
    EXPECT_EQ(destroyed.wait_for(50ms), std::future_status::timeout);
    for (int n = 1; n <= 3; ++n)
        latches[static_cast<std::size_t>(n)].open();
    destroyed.get();
    EXPECT_EQ(finished, 3);
}

TEST_F(CommitPipelineTest, AFailureAmongManyInFlightComesOnceForItsOwnFile) {
    makePipeline(4, 8, 6);
    for (int n = 1; n <= 6; ++n)
        handOver(n, n == 4 ? RewriteFailure::NotDurable : RewriteFailure::None);
    for (int n = 6; n >= 1; --n)
        latches[static_cast<std::size_t>(n)].open();
    std::vector<std::pair<int, RewriteFailure>> results;
    while (const std::optional<CommitResult> result = pipeline->takeResult(true))
        results.emplace_back(result->note.fileNo, result->failure);
    const std::vector<std::pair<int, RewriteFailure>> expected = {
        {1, RewriteFailure::None},       {2, RewriteFailure::None}, {3, RewriteFailure::None},
        {4, RewriteFailure::NotDurable}, {5, RewriteFailure::None}, {6, RewriteFailure::None}};
    EXPECT_EQ(results, expected);
}

} // namespace
} // namespace fr::test
