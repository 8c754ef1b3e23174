#pragma once

#include "engine/commit/RewriteFailure.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace fr {

class SystemCalls;
class Directory;

/// The file being rewritten: open, locked, and found in its directory.
struct RewriteTarget {
    int fd = -1;
    /// Its status when it was opened; a rewrite is dropped when the file changes after it.
    struct stat opened {};
    /// The directory that holds its entry; nullptr when it could not be found.
    std::shared_ptr<const Directory> directory;
    /// Its name in that directory.
    std::string entryName;
    /// The name the run opened it by.
    std::string name;
    /// The file system hides a file held open when another is renamed over it: the commit
    /// takes over `fd` and closes it before the rename.
    bool closeBeforeRename = false;
};

/// True when `now` shows the same file, with the same size and modification time, as
/// `opened`: no other program wrote it in between.
inline bool unchangedSince(const struct stat& now, const struct stat& opened) {
    return now.st_dev == opened.st_dev && now.st_ino == opened.st_ino &&
           now.st_size == opened.st_size && now.st_mtim.tv_sec == opened.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == opened.st_mtim.tv_nsec;
}

/// A file system that one syncfs flushes whole, as a commit in it knows it: a descriptor
/// opened in it before the commit's content was written, and its device.
struct FlushableFileSystem {
    int fd = -1;
    dev_t device = 0;
};

/// One way of putting a file's new content in place so that a crash at any moment leaves
/// its former content or its new one. The content is collected by append() and
/// appendFormer(); nothing reaches the file before commit(), and an object destroyed without
/// a commit leaves the file and its directory as they were. Each step tells how it failed;
/// userCodeOf turns that into what the user sees.
class CommitStrategy {
public:
    virtual ~CommitStrategy() = default;

    /// Appends bytes of the new content.
    virtual RewriteFailure append(std::string_view bytes) = 0;
    /// Appends the former content's bytes from `from` up to `to`.
    virtual RewriteFailure appendFormer(std::int64_t from, std::int64_t to) = 0;
    /// Throws away what was appended.
    virtual RewriteFailure restart() = 0;
    /// Puts the new content in place. NotWritten and ChangedMeanwhile keep the former content.
    virtual RewriteFailure commit() = 0;

    /// Commits whose file system one syncfs flushes can be committed together, in the steps
    /// of commit(): writeOut() each; flush their file systems; putInPlace() each; once every
    /// rename is done, makeDurable() each. A failed step ends its commit, as commit() would.
    /// The file system to flush; nothing when the commit is only committed alone.
    virtual std::optional<FlushableFileSystem> sharedFlush() const { return std::nullopt; }
    /// Writes out the new content without flushing it.
    virtual RewriteFailure writeOut() { return RewriteFailure::None; }
    /// Flushes the new content, unless `fileSystemFlushed` says its file system was flushed
    /// without error since writeOut(), and puts it in place.
    virtual RewriteFailure putInPlace(bool /*fileSystemFlushed*/) { return commit(); }
    /// Makes the new content's place durable.
    virtual RewriteFailure makeDurable() { return RewriteFailure::None; }
};

} // namespace fr
