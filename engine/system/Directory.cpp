/*
 * Holds an open directory descriptor, closes it when destroyed, and lets renames in the directory
 * share fsyncs: each rename takes a ticket, and one caller at a time flushes while the others
 * wait, each flush covering every ticket taken before it began.
 */
#include "engine/system/Directory.h"

#include "engine/state/ErrorCodes.h"
#include "engine/system/SystemCalls.h"

#include <algorithm>

namespace fr {

Directory::Directory(SystemCalls& system, int fd, std::string path)
    : fd(fd), path(std::move(path)), system_(system) {}

Directory::~Directory() {
    system_.close(fd);
}

std::uint64_t Directory::renamed() const {
    std::lock_guard lock(mutex_);
    return ++ticketsTaken_;
}

std::int32_t Directory::syncRenames(std::uint64_t ticket) const {
    std::unique_lock lock(mutex_);
    // Example: with tickets 1 to 3 taken, the caller of 2 flushes through 3, so the caller of 3
    // then finds its ticket covered and makes no fsync.
    while (flushedThrough_ < ticket) {
        // A flush already under way may have started before this rename was done.
        if (flushing_) {
            flushed_.wait(lock);
            continue;
        }
        flushing_ = true;
        const std::uint64_t from = flushedThrough_ + 1;
        const std::uint64_t through = ticketsTaken_;
        lock.unlock();
        const bool flushed = system_.fsync(fd) == 0;
        lock.lock();
        flushing_ = false;
        if (!flushed)
            failedFlushes_.emplace_back(from, through);
        flushedThrough_ = through;
        flushed_.notify_all();
    }
    const bool failed = std::ranges::any_of(failedFlushes_, [ticket](const auto& range) {
        return range.first <= ticket && ticket <= range.second;
    });
    return failed ? errorcode::fileSystemError : 0;
}

} // namespace fr
