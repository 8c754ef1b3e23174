#include "engine/commit/CommitPipeline.h"

#include "engine/system/SystemCalls.h"

#include <system_error>

namespace fr {

CommitPipeline::CommitPipeline(SystemCalls& system, std::size_t workers, std::size_t limit)
    : system_(system), workerCount_(std::max<std::size_t>(workers, 1)),
      limit_(std::max<std::size_t>(limit, 1)) {}

CommitPipeline::~CommitPipeline() {
    waitForAll();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void CommitPipeline::handOver(std::unique_ptr<CommitStrategy> rewrite, int fd, CommitNote note) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return unfinished_ < limit_; });
    // Threads start with the first commits, so that a program that never rewrites has none.
    if (workers_.size() < workerCount_ && workers_.size() <= unfinished_)
        startWorker();
    if (workers_.empty()) {
        lock.unlock();
        return commitHere(std::move(rewrite), fd, note);
    }
    commits_.push_back({std::move(rewrite), fd, note});
    ++unfinished_;
    lock.unlock();
    changed_.notify_all();
}

// A thread that cannot be made (no memory for its stack) leaves the commits to the others,
// or with none, to the caller.
void CommitPipeline::startWorker() {
    try {
        workers_.emplace_back(&CommitPipeline::work, this);
    } catch (const std::system_error&) {
    }
}

void CommitPipeline::commitHere(std::unique_ptr<CommitStrategy> rewrite, int fd, CommitNote note) {
    const RewriteFailure failure = rewrite->commit();
    rewrite.reset();
    system_.close(fd);
    // Without workers every commit is made here, so none waits to be started.
    std::lock_guard lock(mutex_);
    commits_.push_back({nullptr, -1, note, true, failure});
    ++nextToStart_;
}

void CommitPipeline::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(
            lock, [this] { return stopping_ || nextToStart_ < firstNumber_ + commits_.size(); });
        if (nextToStart_ >= firstNumber_ + commits_.size())
            return;
        const std::uint64_t number = nextToStart_++;
        std::unique_ptr<CommitStrategy> rewrite = std::move(at(number).rewrite);
        const int fd = at(number).fd;
        lock.unlock();
        const RewriteFailure failure = rewrite->commit();
        rewrite.reset();
        system_.close(fd);
        lock.lock();
        // Older results may have been taken meanwhile, never this one.
        at(number).finished = true;
        at(number).failure = failure;
        --unfinished_;
        changed_.notify_all();
    }
}

std::optional<CommitResult> CommitPipeline::takeResult(bool wait) {
    std::unique_lock lock(mutex_);
    if (commits_.empty())
        return std::nullopt;
    if (wait)
        changed_.wait(lock, [this] { return commits_.front().finished; });
    if (!commits_.front().finished)
        return std::nullopt;
    const CommitResult result{commits_.front().note, commits_.front().failure};
    commits_.pop_front();
    ++firstNumber_;
    return result;
}

void CommitPipeline::waitForAll() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return unfinished_ == 0; });
}

std::size_t CommitPipeline::untaken() const {
    std::lock_guard lock(mutex_);
    return commits_.size();
}

} // namespace fr
