#include "engine/textfile/ReadAhead.h"

#include "engine/system/SystemCalls.h"
#include "engine/textfile/RunPace.h"

#include <algorithm>
#include <chrono>

namespace fr {

ReadAhead::ReadAhead(SystemCalls& system, std::vector<std::string> paths, std::size_t filesAhead)
    : system_(system), paths_(std::move(paths)), filesAhead_(filesAhead) {
    if (filesAhead_ == 0)
        return;
    // A small stack: the thread's is kept for reuse after it ends, and a run under a tight
    // limit of memory has no room to spare. Without a thread the run reads each file when it
    // comes to it.
    constexpr std::size_t stackBytes = 256 * 1024;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    auto run = [](void* self) -> void* {
        static_cast<ReadAhead*>(self)->work();
        return nullptr;
    };
    started_ = pthread_create(&thread_, &attributes, run, this) == 0;
    pthread_attr_destroy(&attributes);
}

ReadAhead::~ReadAhead() {
    if (!started_)
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    pthread_join(thread_, nullptr);
}

// While the run takes its files from memory it is left alone: opening them a second time
// would cost it more than it gains. Once it waits for the disk, the next files are read
// ahead for the rest of the run. When far enough ahead, the thread looks again a little
// later rather than being woken: the run then makes no call at all for it.
void ReadAhead::work() {
    constexpr auto pause = std::chrono::milliseconds(1);
    RunPace pace(RunPace::Clock::now());
    bool runWaitsForDisk = false;
    std::unique_lock lock(mutex_);
    for (std::size_t next = 0; next < paths_.size() && !stopping_;) {
        const std::size_t reached = reached_.load(std::memory_order_relaxed);
        if (!runWaitsForDisk)
            runWaitsForDisk = pace.slowAfter(reached, RunPace::Clock::now());
        next = std::max(next, reached);
        if (!runWaitsForDisk || next > reached + filesAhead_) {
            stopped_.wait_for(lock, pause);
            continue;
        }
        lock.unlock();
        // Only a hint: a file that cannot be read ahead is read when the run comes to it.
        if (!paths_[next].empty())
            system_.prefetch(paths_[next].c_str());
        ++next;
        lock.lock();
    }
}

} // namespace fr
