#include "engine/commit/CommitPipeline.h"

#include "engine/commit/CommitTogether.h"
#include "engine/system/SystemCalls.h"

#include <system_error>

namespace fr {
namespace {

// A flush of the whole file system writes out what other programs left unwritten too: a
// batch shares one only while that is no more than a batch of small files writes itself,
// else its commits are flushed each alone.
constexpr std::int64_t quietBelowBytes = 4 << 20;

} // namespace

CommitPipeline::CommitPipeline(SystemCalls& system, std::size_t workers, std::size_t limit,
                               std::size_t batch)
    : system_(system), workerCount_(std::max<std::size_t>(workers, 1)),
      limit_(std::max<std::size_t>(limit, 1)), batch_(std::max<std::size_t>(batch, 1)) {}

CommitPipeline::~CommitPipeline() {
    waitForAll();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    startable_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void CommitPipeline::handOver(std::unique_ptr<CommitStrategy> rewrite, int fd, CommitNote note) {
    const bool batchable = batch_ > 1 && rewrite->sharedFlush().has_value();
    std::unique_lock lock(mutex_);
    const std::size_t limit = batchable && !flushFailed_ ? 2 * batch_ : limit_;
    finished_.wait(lock, [this, limit] { return unfinished_ < limit; });
    // Threads start with the first commits, so that a program that never rewrites has none.
    if (workers_.size() < workerCount_ && workers_.size() <= unfinished_)
        startWorker();
    if (workers_.empty()) {
        lock.unlock();
        return commitHere(std::move(rewrite), fd, note);
    }
    commits_.push_back({std::move(rewrite), fd, note, batchable});
    ++unfinished_;
    // While a batch runs, the commits that can join the next wake no one.
    const bool wake = mayStart();
    lock.unlock();
    if (wake)
        startable_.notify_one();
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
    commits_.push_back({nullptr, -1, note, false, true, failure});
    ++nextToStart_;
}

bool CommitPipeline::batchesNext() const {
    return at(nextToStart_).batchable && !flushFailed_ && aloneLeft_ == 0;
}

// While the system is busy writing, the next `batch_` commits are flushed each alone.
void CommitPipeline::lookWhetherQuiet() {
    std::int64_t unwritten = 0;
    if (system_.unwrittenBytes(unwritten) != 0 || unwritten >= quietBelowBytes)
        aloneLeft_ = batch_;
}

bool CommitPipeline::waitsToStart() const {
    return nextToStart_ < firstNumber_ + commits_.size();
}

// One batch at a time: the commits that come meanwhile make the next.
bool CommitPipeline::mayStart() const {
    return waitsToStart() && !(batchesNext() && batchRunning_);
}

void CommitPipeline::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        startable_.wait(lock, [this] { return stopping_ || mayStart(); });
        if (!mayStart())
            return;
        if (batchesNext())
            lookWhetherQuiet();
        if (batchesNext())
            commitBatch(lock);
        else
            commitOne(lock);
        finished_.notify_all();
    }
}

// Older results may have been taken meanwhile, never this one.
void CommitPipeline::finish(std::uint64_t number, RewriteFailure failure) {
    at(number).finished = true;
    at(number).failure = failure;
    --unfinished_;
}

void CommitPipeline::commitOne(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t number = nextToStart_++;
    if (aloneLeft_ > 0 && at(number).batchable)
        --aloneLeft_;
    std::unique_ptr<CommitStrategy> rewrite = std::move(at(number).rewrite);
    const int fd = at(number).fd;
    lock.unlock();
    const RewriteFailure failure = rewrite->commit();
    rewrite.reset();
    system_.close(fd);
    lock.lock();
    finish(number, failure);
}

void CommitPipeline::commitBatch(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t first = nextToStart_;
    std::vector<std::unique_ptr<CommitStrategy>> rewrites;
    std::vector<int> fds;
    for (; waitsToStart() && batchesNext() && rewrites.size() < batch_; ++nextToStart_) {
        rewrites.push_back(std::move(at(nextToStart_).rewrite));
        fds.push_back(at(nextToStart_).fd);
    }
    batchRunning_ = true;
    lock.unlock();
    const BatchOutcome outcome = commitTogether(system_, rewrites);
    rewrites.clear();
    for (const int fd : fds)
        system_.close(fd);
    lock.lock();
    batchRunning_ = false;
    flushFailed_ = flushFailed_ || outcome.flushFailed;
    for (std::size_t i = 0; i < fds.size(); ++i)
        finish(first + i, outcome.failures[i]);
    // The commits gathered for the next batch are now each for any worker.
    if (outcome.flushFailed)
        startable_.notify_all();
}

std::optional<CommitResult> CommitPipeline::takeResult(bool wait) {
    std::unique_lock lock(mutex_);
    if (commits_.empty())
        return std::nullopt;
    if (wait)
        finished_.wait(lock, [this] { return commits_.front().finished; });
    if (!commits_.front().finished)
        return std::nullopt;
    const CommitResult result{commits_.front().note, commits_.front().failure};
    commits_.pop_front();
    ++firstNumber_;
    return result;
}

void CommitPipeline::waitForAll() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return unfinished_ == 0; });
}

std::size_t CommitPipeline::untaken() const {
    std::lock_guard lock(mutex_);
    return commits_.size();
}

} // namespace fr
