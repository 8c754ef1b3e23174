#pragma once

#include "engine/system/FileSystemKind.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fr {

class SystemCalls;

/// A directory held open while files in it are rewritten. It is shared by the cache that
/// keeps it and by the commits still finishing in it, and closes when the last of them lets
/// go.
class Directory {
public:
    /// Takes over `fd`, open on the directory `path`.
    Directory(SystemCalls& system, int fd, std::string path);
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    const int fd;
    const std::string path;
    struct stat status {};
    bool statusKnown = false;
    /// The kind of the file system that holds the directory and its entries.
    FileSystemKind kind;

    /// Notes a rename just done in the directory; what it gives is that rename's ticket.
    std::uint64_t renamed() const;
    /// Makes the rename with `ticket`, and every one noted before it, durable: 0, or 90 when
    /// the directory could not be flushed. A flush covers every rename noted before it
    /// started, so renames done close together share one.
    std::int32_t syncRenames(std::uint64_t ticket) const;

private:
    SystemCalls& system_;
    mutable std::mutex mutex_;
    mutable std::condition_variable flushed_;
    // Every rename takes the next ticket; a flush covers the tickets taken before it started.
    mutable std::uint64_t ticketsTaken_ = 0;
    mutable std::uint64_t flushedThrough_ = 0;
    mutable bool flushing_ = false;
    mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> failedFlushes_;
};

} // namespace fr
