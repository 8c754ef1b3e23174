/*
 * Wraps PosixSystemCalls so tests can make chosen calls fail with a chosen errno. Each wrapper
 * passes its own name to fails, which counts calls per name under a mutex and looks through the
 * faults; a match sets errno, marks that a fault fired and makes the wrapper return -1, in most
 * wrappers without making the real call. A fault fires at one occurrence of its call or, when
 * onward, at that one and every later one. The optional beforeEachCall hook first sees the running
 * total of all calls.
 */
#include "tests/support/FaultySystemCalls.h"

#include <cerrno>

namespace fr::test {

// Counts start at 1 for the first call of a name, so a fault with occurrence 2 hits the second
// call, and with onward set also the third and every one after.
bool FaultySystemCalls::fails(const char* call) {
    std::lock_guard lock(mutex_);
    // The total rises for every call, failing or not, and the hook runs with the mutex held.
    if (beforeEachCall)
        beforeEachCall(++total_);
    const int count = ++counts_[call];
    // The first matching fault wins, so its error is the one errno gets.
    for (const Fault& fault : faults_)
        if (fault.call == call &&
            (fault.occurrence == count || (fault.onward && count > fault.occurrence))) {
            // Nothing here clears failed_, so it stays set after the first fault fires.
            failed_ = true;
            errno = fault.error;
            return true;
        }
    return false;
}

// Each wrapper below has this shape: the name given to fails is what a fault's call must match,
// and on a fault the real call is skipped.
int FaultySystemCalls::open(const char* path, int flags, mode_t mode) {
    return fails("open") ? -1 : PosixSystemCalls::open(path, flags, mode);
}

int FaultySystemCalls::openat(int dirFd, const char* path, int flags, mode_t mode) {
    return fails("openat") ? -1 : PosixSystemCalls::openat(dirFd, path, flags, mode);
}

int FaultySystemCalls::close(int fd) {
    // The descriptor goes in any case, as with the real call.
    const int result = PosixSystemCalls::close(fd);
    // On a fault the real result is dropped and -1 returned, though the descriptor is already
    // gone.
    return fails("close") ? -1 : result;
}

int FaultySystemCalls::fstat(int fd, struct stat* info) {
    return fails("fstat") ? -1 : PosixSystemCalls::fstat(fd, info);
}

int FaultySystemCalls::fstatfs(int fd, struct statfs* info) {
    return fails("fstatfs") ? -1 : PosixSystemCalls::fstatfs(fd, info);
}

int FaultySystemCalls::lstatat(int dirFd, const char* path, struct stat* info) {
    return fails("lstatat") ? -1 : PosixSystemCalls::lstatat(dirFd, path, info);
}

int FaultySystemCalls::realpath(const char* path, std::string& resolved) {
    return fails("realpath") ? -1 : PosixSystemCalls::realpath(path, resolved);
}

ssize_t FaultySystemCalls::pread(int fd, void* buffer, std::size_t count, off_t offset) {
    return fails("pread") ? -1 : PosixSystemCalls::pread(fd, buffer, count, offset);
}

ssize_t FaultySystemCalls::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
    return fails("pwrite") ? -1 : PosixSystemCalls::pwrite(fd, buffer, count, offset);
}

int FaultySystemCalls::fsync(int fd) {
    return fails("fsync") ? -1 : PosixSystemCalls::fsync(fd);
}

int FaultySystemCalls::syncfs(int fd) {
    return fails("syncfs") ? -1 : PosixSystemCalls::syncfs(fd);
}

// No real call lies beneath this one: unless it fails, it reports the unwritten member as the
// count and returns 0.
int FaultySystemCalls::unwrittenBytes(std::int64_t& bytes) {
    if (fails("unwrittenBytes"))
        return -1;
    bytes = unwritten;
    return 0;
}

int FaultySystemCalls::ftruncate(int fd, off_t length) {
    return fails("ftruncate") ? -1 : PosixSystemCalls::ftruncate(fd, length);
}

int FaultySystemCalls::fchmod(int fd, mode_t mode) {
    return fails("fchmod") ? -1 : PosixSystemCalls::fchmod(fd, mode);
}

int FaultySystemCalls::fchown(int fd, uid_t owner, gid_t group) {
    return fails("fchown") ? -1 : PosixSystemCalls::fchown(fd, owner, group);
}

ssize_t FaultySystemCalls::flistxattr(int fd, char* list, std::size_t size) {
    return fails("flistxattr") ? -1 : PosixSystemCalls::flistxattr(fd, list, size);
}

ssize_t FaultySystemCalls::fgetxattr(int fd, const char* name, void* value, std::size_t size) {
    return fails("fgetxattr") ? -1 : PosixSystemCalls::fgetxattr(fd, name, value, size);
}

int FaultySystemCalls::fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                                 int flags) {
    return fails("fsetxattr") ? -1 : PosixSystemCalls::fsetxattr(fd, name, value, size, flags);
}

int FaultySystemCalls::renameat(int fromDirFd, const char* from, int toDirFd, const char* to) {
    return fails("renameat") ? -1 : PosixSystemCalls::renameat(fromDirFd, from, toDirFd, to);
}

int FaultySystemCalls::unlinkat(int dirFd, const char* path, int flags) {
    return fails("unlinkat") ? -1 : PosixSystemCalls::unlinkat(dirFd, path, flags);
}

int FaultySystemCalls::fcntlLock(int fd, int command, struct flock* lock) {
    return fails("fcntlLock") ? -1 : PosixSystemCalls::fcntlLock(fd, command, lock);
}

int FaultySystemCalls::mkdirat(int dirFd, const char* path, mode_t mode) {
    return fails("mkdirat") ? -1 : PosixSystemCalls::mkdirat(dirFd, path, mode);
}

off_t FaultySystemCalls::seekData(int fd, off_t offset) {
    return fails("seekData") ? -1 : PosixSystemCalls::seekData(fd, offset);
}

off_t FaultySystemCalls::seekHole(int fd, off_t offset) {
    return fails("seekHole") ? -1 : PosixSystemCalls::seekHole(fd, offset);
}

int FaultySystemCalls::birthTime(int fd, struct timespec& born) {
    return fails("birthTime") ? -1 : PosixSystemCalls::birthTime(fd, born);
}

int FaultySystemCalls::fileHandle(int fd, std::string& handle) {
    return fails("fileHandle") ? -1 : PosixSystemCalls::fileHandle(fd, handle);
}

int FaultySystemCalls::listDirectory(int dirFd, std::vector<std::string>& names) {
    return fails("listDirectory") ? -1 : PosixSystemCalls::listDirectory(dirFd, names);
}

int FaultySystemCalls::prefetch(const char* path) {
    return fails("prefetch") ? -1 : PosixSystemCalls::prefetch(path);
}

} // namespace fr::test
