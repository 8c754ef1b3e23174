#pragma once

#include "engine/state/FileList.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <pthread.h>

namespace fr {

class SystemCalls;

/// Asks the system to read the files that a run will open next into memory, a few files
/// ahead of the run, on a thread of its own, once the run is seen to wait for the disk: the
/// disk then reads the next files while the run scans this one. A run that finds its files
/// in memory is left alone.
class ReadAhead {
public:
    /// `files`: the list the run opens in order, unchanged while reading ahead goes on; a link
    /// is left to the run. With `filesAhead` 0 nothing is read ahead and no thread is made.
    ReadAhead(SystemCalls& system, const FileList& files, std::size_t filesAhead);
    /// Stops at once, wherever it is.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// The run has come to the entry at 0-based `index`.
    void reached(std::size_t index) { reached_.store(index, std::memory_order_relaxed); }

private:
    void work();

    SystemCalls& system_;
    const FileList& files_;
    const std::size_t filesAhead_;
    std::atomic<std::size_t> reached_{0};
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    pthread_t thread_{};
    bool started_ = false;
};

} // namespace fr
