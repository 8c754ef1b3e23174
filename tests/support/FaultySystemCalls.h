#pragma once

#include "engine/system/SystemCalls.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fr::test {

/// The real system calls, except that the chosen occurrence of one call fails with the
/// chosen errno, and a hook can run before each call (the kill test stops there); the
/// unwritten bytes are the test's to choose. Calls may
/// come from several threads: they are counted in the order they arrive.
class FaultySystemCalls : public PosixSystemCalls {
public:
    /// The `occurrence`th call (from 1) named `call` fails with `error`; each call of this
    /// adds one more fault.
    void failAt(std::string call, int occurrence, int error) {
        std::lock_guard lock(mutex_);
        faults_.push_back({std::move(call), occurrence, error, false});
    }
    /// Every call named `call` after the next `spared` ones fails with `error`, until
    /// clearFaults.
    void failFromNow(std::string call, int error, int spared = 0) {
        std::lock_guard lock(mutex_);
        const auto made = counts_.find(call);
        const int occurrence = (made == counts_.end() ? 0 : made->second) + spared + 1;
        faults_.push_back({std::move(call), occurrence, error, true});
    }
    /// Makes every call as the real one again.
    void clearFaults() {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    /// What unwrittenBytes reports instead of the system's own figure, so that whether
    /// commits share a flush does not hang on what other programs write.
    std::int64_t unwritten = 0;
    /// Called with the running number of each call, from 1, before it is made.
    std::function<void(int)> beforeEachCall;
    /// How often each call was made.
    std::map<std::string, int> counts() const {
        std::lock_guard lock(mutex_);
        return counts_;
    }
    bool failed() const {
        std::lock_guard lock(mutex_);
        return failed_;
    }

    int open(const char* path, int flags, mode_t mode) override;
    int openat(int dirFd, const char* path, int flags, mode_t mode) override;
    int close(int fd) override;
    int fstat(int fd, struct stat* info) override;
    int fstatfs(int fd, struct statfs* info) override;
    int lstatat(int dirFd, const char* path, struct stat* info) override;
    int realpath(const char* path, std::string& resolved) override;
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override;
    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override;
    int fsync(int fd) override;
    int syncfs(int fd) override;
    int unwrittenBytes(std::int64_t& bytes) override;
    int ftruncate(int fd, off_t length) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    ssize_t flistxattr(int fd, char* list, std::size_t size) override;
    ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) override;
    int fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                  int flags) override;
    int renameat(int fromDirFd, const char* from, int toDirFd, const char* to) override;
    int unlinkat(int dirFd, const char* path, int flags) override;
    int fcntlLock(int fd, int command, struct flock* lock) override;
    int mkdirat(int dirFd, const char* path, mode_t mode) override;
    off_t seekData(int fd, off_t offset) override;
    off_t seekHole(int fd, off_t offset) override;
    int birthTime(int fd, struct timespec& born) override;
    int fileHandle(int fd, std::string& handle) override;
    int listDirectory(int dirFd, std::vector<std::string>& names) override;
    int prefetch(const char* path) override;

private:
    /// Counts the call; true (with errno set) when it is the one to fail.
    bool fails(const char* call);

    struct Fault {
        std::string call;
        int occurrence = 0;
        int error = 0;
        bool onward = false; ///< the later calls fail too
    };
    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
    int total_ = 0;
    bool failed_ = false;
    std::map<std::string, int> counts_;
};

} // namespace fr::test
