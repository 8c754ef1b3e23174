#pragma once

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <vector>

namespace fr {

/// The system calls the text-file layer makes, one method per call and no state of its own.
/// Each returns what the call returns and leaves errno set on failure, so a test can make
/// any one of them fail or record it.
class SystemCalls {
public:
    SystemCalls() = default;
    SystemCalls(const SystemCalls&) = delete;
    SystemCalls& operator=(const SystemCalls&) = delete;
    virtual ~SystemCalls() = default;

    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual int openat(int dirFd, const char* path, int flags, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    virtual int fstat(int fd, struct stat* info) = 0;
    virtual int fstatfs(int fd, struct statfs* info) = 0;
    /// fstatat with AT_SYMLINK_NOFOLLOW: the entry itself, not what it may point to.
    virtual int lstatat(int dirFd, const char* path, struct stat* info) = 0;
    /// The absolute name of `path` with every symbolic link resolved; 0 or -1.
    virtual int realpath(const char* path, std::string& resolved) = 0;
    virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) = 0;
    virtual ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
    virtual int fsync(int fd) = 0;
    /// syncfs: writes back every file of the file system that holds `fd` and flushes it to
    /// the disk; -1 with the first write-back error in that file system since `fd` was
    /// opened or last asked. -1 with ENOSYS where the kernel (before 5.8) would not report
    /// such an error.
    virtual int syncfs(int fd) = 0;
    /// The bytes that the system holds written but not yet on disk, in every file system
    /// (Dirty and Writeback of /proc/meminfo); 0 or -1.
    virtual int unwrittenBytes(std::int64_t& bytes) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    virtual ssize_t flistxattr(int fd, char* list, std::size_t size) = 0;
    virtual ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) = 0;
    virtual int fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                          int flags) = 0;
    virtual int renameat(int fromDirFd, const char* from, int toDirFd, const char* to) = 0;
    virtual int unlinkat(int dirFd, const char* path, int flags) = 0;
    /// fcntl with F_OFD_SETLK and friends.
    virtual int fcntlLock(int fd, int command, struct flock* lock) = 0;
    virtual int mkdirat(int dirFd, const char* path, mode_t mode) = 0;
    /// lseek with SEEK_DATA: the first offset from `offset` on that holds data, past the
    /// hole a sparse file may have there; -1 with ENXIO when only a hole follows.
    virtual off_t seekData(int fd, off_t offset) = 0;
    /// lseek with SEEK_HOLE: the first offset from `offset` on that lies in a hole, the
    /// file's size where it has none.
    virtual off_t seekHole(int fd, off_t offset) = 0;
    /// statx for the time the file was made; -1 with ENODATA where the file system does not
    /// keep it.
    virtual int birthTime(int fd, struct timespec& born) = 0;
    /// name_to_handle_at for the open file: its handle type, as 4 bytes, then the handle,
    /// which the file system keeps while the file lives, across remounts; 0 or -1.
    virtual int fileHandle(int fd, std::string& handle) = 0;
    /// The names in the open directory `dirFd`, "." and ".." left out; 0 or -1.
    virtual int listDirectory(int dirFd, std::vector<std::string>& names) = 0;
    /// Asks the system to start reading the regular file at `path` (not through a symbolic
    /// link) into memory, without waiting for it; 0 or -1.
    virtual int prefetch(const char* path) = 0;
};

/// The calls as the system makes them.
class PosixSystemCalls : public SystemCalls {
public:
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
};

/// The process's one PosixSystemCalls.
SystemCalls& systemCalls();

} // namespace fr
