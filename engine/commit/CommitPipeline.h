#pragma once

#include "engine/commit/CommitStrategy.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace fr {

class SystemCalls;

/// Whose commit it is, as the run knows it: handed over with the commit and back with its
/// result.
struct CommitNote {
    std::int32_t fileNo = 0;   ///< the file's place in the run's list
    std::int32_t lastLine = 0; ///< the number of the last line written
};

/// How a commit handed over ended, for the file its note names.
struct CommitResult {
    CommitNote note;
    RewriteFailure failure = RewriteFailure::None;
};

/// Finishes commits on a few worker threads, so that the run goes on with the next file
/// while the former ones are flushed and renamed. A handed-over file stays open, and so
/// keeps its lock, until its commit is done. Results are taken in the order the commits
/// were handed over.
///
/// Commits whose file system one syncfs flushes are committed in batches, one batch at a
/// time, each sharing that flush: a batch takes every such commit waiting, up to `batch`,
/// while the next batch gathers. While the system holds much unwritten data (of other
/// programs, say), which that flush would have to write too, and for good once a flush
/// fails, such commits are flushed each on its own.
class CommitPipeline {
public:
    /// At most `limit` commits are unfinished at any time, or 2 x `batch` where the
    /// commit handed over can join a batch; `batch` 1 makes no batches.
    CommitPipeline(SystemCalls& system, std::size_t workers, std::size_t limit,
                   std::size_t batch = 1);
    /// Waits for every commit; results not taken are dropped.
    ~CommitPipeline();
    CommitPipeline(const CommitPipeline&) = delete;
    CommitPipeline& operator=(const CommitPipeline&) = delete;

    /// Commits `rewrite`, then closes `fd`. Waits first while the limit of commits are
    /// unfinished. Commits are handed over in the order their new content was begun.
    void handOver(std::unique_ptr<CommitStrategy> rewrite, int fd, CommitNote note);
    /// The result of the oldest commit whose result was not taken yet. Nothing when there is
    /// none, or when it is unfinished and `wait` is false.
    std::optional<CommitResult> takeResult(bool wait);
    /// Waits until every handed-over commit is finished; their results stay to be taken.
    void waitForAll();
    /// Commits whose results were not taken yet.
    std::size_t untaken() const;

private:
    struct Commit {
        std::unique_ptr<CommitStrategy> rewrite;
        int fd = -1;
        CommitNote note;
        bool batchable = false;
        bool finished = false;
        RewriteFailure failure = RewriteFailure::None;
    };

    void startWorker();
    void commitHere(std::unique_ptr<CommitStrategy> rewrite, int fd, CommitNote note);
    void work();
    bool waitsToStart() const;
    bool batchesNext() const;
    bool mayStart() const;
    void lookWhetherQuiet();
    void commitOne(std::unique_lock<std::mutex>& lock);
    void commitBatch(std::unique_lock<std::mutex>& lock);
    void finish(std::uint64_t number, RewriteFailure failure);
    Commit& at(std::uint64_t number) { return commits_[number - firstNumber_]; }
    const Commit& at(std::uint64_t number) const { return commits_[number - firstNumber_]; }

    SystemCalls& system_;
    const std::size_t workerCount_;
    const std::size_t limit_;
    const std::size_t batch_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::condition_variable startable_; ///< a commit waits that a worker may start
    std::condition_variable finished_;  ///< a commit finished
    // Every commit whose result is untaken, in the order of handing over, numbered from
    // firstNumber_.
    std::deque<Commit> commits_;
    std::uint64_t firstNumber_ = 0;
    std::uint64_t nextToStart_ = 0;
    std::size_t unfinished_ = 0;
    bool batchRunning_ = false;
    std::size_t aloneLeft_ = 0; ///< batchable commits to flush alone before the next look
    bool flushFailed_ = false;
    bool stopping_ = false;
};

} // namespace fr
