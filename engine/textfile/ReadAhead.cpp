#include "engine/textfile/ReadAhead.h"

#include "engine/textfile/SystemCalls.h"

#include <chrono>
#include <system_error>

namespace fr {

ReadAhead::ReadAhead(SystemCalls& system, std::vector<std::string> paths, std::size_t filesAhead)
    : system_(system), paths_(std::move(paths)), filesAhead_(filesAhead) {
    if (filesAhead_ == 0)
        return;
    // Without a thread (no memory for its stack) the run reads each file when it comes to it.
    try {
        thread_ = std::thread(&ReadAhead::work, this);
    } catch (const std::system_error&) {
    }
}

ReadAhead::~ReadAhead() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    thread_.join();
}

// When far enough ahead, it looks again a little later rather than being woken: the run
// then makes no call at all for it.
void ReadAhead::work() {
    constexpr auto pause = std::chrono::milliseconds(1);
    std::unique_lock lock(mutex_);
    for (std::size_t next = 0; next < paths_.size() && !stopping_;) {
        if (next > reached_.load(std::memory_order_relaxed) + filesAhead_) {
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
