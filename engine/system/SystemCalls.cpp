/*
 * Implements SystemCalls by passing each call to the system. A few calls do more: realpath copies
 * out and frees the allocated name, and syncfs refuses on kernels that hide write-back errors.
 * unwrittenBytes parses /proc/meminfo, and birthTime and fileHandle unpack statx and
 * name_to_handle_at. prefetch opens, checks and advises, and listDirectory reads through a
 * separate descriptor.
 */
#include "engine/system/SystemCalls.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fr {

int PosixSystemCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int PosixSystemCalls::openat(int dirFd, const char* path, int flags, mode_t mode) {
    return ::openat(dirFd, path, flags, mode);
}

int PosixSystemCalls::close(int fd) {
    return ::close(fd);
}

int PosixSystemCalls::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}

int PosixSystemCalls::fstatfs(int fd, struct statfs* info) {
    return ::fstatfs(fd, info);
}

int PosixSystemCalls::lstatat(int dirFd, const char* path, struct stat* info) {
    return ::fstatat(dirFd, path, info, AT_SYMLINK_NOFOLLOW);
}

int PosixSystemCalls::realpath(const char* path, std::string& resolved) {
    // With a null buffer, realpath allocates the name with malloc, so it is copied and then freed.
    char* name = ::realpath(path, nullptr);
    if (!name)
        return -1;
    resolved = name;
    std::free(name);
    return 0;
}

ssize_t PosixSystemCalls::pread(int fd, void* buffer, std::size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}

ssize_t PosixSystemCalls::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
    return ::pwrite(fd, buffer, count, offset);
}

int PosixSystemCalls::fsync(int fd) {
    return ::fsync(fd);
}

// syncfs reports write-back errors from kernel 5.8 on; before, it said nothing of them.
int PosixSystemCalls::syncfs(int fd) {
    // Worked out once, on the first call: a release such as 5.10.0 scans as 5 and 10 and passes,
    // 4.19 fails, and a release that does not scan as two numbers counts as not reporting.
    static const bool reportsErrors = [] {
        struct utsname system {};
        int major = 0;
        int minor = 0;
        return ::uname(&system) == 0 && std::sscanf(system.release, "%d.%d", &major, &minor) == 2 &&
               (major > 5 || (major == 5 && minor >= 8));
    }();
    if (!reportsErrors) {
        errno = ENOSYS;
        return -1;
    }
    return ::syncfs(fd);
}

int PosixSystemCalls::unwrittenBytes(std::int64_t& bytes) {
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    // One byte is held back for the terminating zero written below.
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return -1;
    text[got] = '\0';
    bytes = 0;
    // Each field is sought with its leading newline so it matches only at the start of a line;
    // Dirty: 12 kB and Writeback: 4 kB give 16 * 1024 = 16384 bytes.
    for (const char* field : {"\nDirty:", "\nWriteback:"}) {
        const char* at = std::strstr(text, field);
        long long kib = 0;
        if (!at || std::sscanf(at + std::strlen(field), "%lld", &kib) != 1) {
            // Either field missing or unparsable fails the whole call with EINVAL, leaving bytes
            // partly summed.
            errno = EINVAL;
            return -1;
        }
        bytes += kib * 1024;
    }
    return 0;
}

int PosixSystemCalls::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int PosixSystemCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int PosixSystemCalls::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

ssize_t PosixSystemCalls::flistxattr(int fd, char* list, std::size_t size) {
    return ::flistxattr(fd, list, size);
}

ssize_t PosixSystemCalls::fgetxattr(int fd, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name, value, size);
}

int PosixSystemCalls::fsetxattr(int fd, const char* name, const void* value, std::size_t size,
                                int flags) {
    return ::fsetxattr(fd, name, value, size, flags);
}

int PosixSystemCalls::renameat(int fromDirFd, const char* from, int toDirFd, const char* to) {
    return ::renameat(fromDirFd, from, toDirFd, to);
}

int PosixSystemCalls::unlinkat(int dirFd, const char* path, int flags) {
    return ::unlinkat(dirFd, path, flags);
}

int PosixSystemCalls::fcntlLock(int fd, int command, struct flock* lock) {
    return ::fcntl(fd, command, lock);
}

int PosixSystemCalls::mkdirat(int dirFd, const char* path, mode_t mode) {
    return ::mkdirat(dirFd, path, mode);
}

off_t PosixSystemCalls::seekData(int fd, off_t offset) {
    return ::lseek(fd, offset, SEEK_DATA);
}

off_t PosixSystemCalls::seekHole(int fd, off_t offset) {
    return ::lseek(fd, offset, SEEK_HOLE);
}

int PosixSystemCalls::birthTime(int fd, struct timespec& born) {
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0)
        return -1;
    // statx may leave out the birth time when the file system does not keep it, and the mask shows
    // whether it did.
    if ((info.stx_mask & STATX_BTIME) == 0) {
        errno = ENODATA;
        return -1;
    }
    born = {info.stx_btime.tv_sec, static_cast<long>(info.stx_btime.tv_nsec)};
    return 0;
}

int PosixSystemCalls::fileHandle(int fd, std::string& handle) {
    alignas(file_handle) unsigned char storage[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
    auto* stored = reinterpret_cast<file_handle*>(storage);
    // handle_bytes must hold the room available before the call; the call sets it to the handle's
    // real length, which is used below.
    stored->handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(fd, "", stored, &mountId, AT_EMPTY_PATH) != 0)
        return -1;
    const auto type = static_cast<std::int32_t>(stored->handle_type);
    // The type goes first, as 4 bytes in the machine's own byte order.
    handle.assign(reinterpret_cast<const char*>(&type), sizeof type);
    handle.append(reinterpret_cast<const char*>(storage + sizeof(file_handle)),
                  stored->handle_bytes);
    return 0;
}

int PosixSystemCalls::prefetch(const char* path) {
    // O_NONBLOCK keeps the open of a FIFO or device from waiting, and O_NOFOLLOW makes a symbolic
    // link fail to open.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    int error = ::fstat(fd, &info) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(info.st_mode))
        error = EINVAL;
    // posix_fadvise returns its error number instead of setting errno, so that number is kept in
    // error like the others.
    if (error == 0)
        error = ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    ::close(fd);
    // errno is set after close, so close cannot replace the error reported.
    errno = error;
    return error == 0 ? 0 : -1;
}

int PosixSystemCalls::listDirectory(int dirFd, std::vector<std::string>& names) {
    // fdopendir takes the descriptor it is given, so it gets a copy of its own.
    const int copy = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return -1;
    // Once fdopendir succeeds the DIR owns copy, and closedir closes both.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(copy), ::closedir);
    if (!dir) {
        ::close(copy);
        return -1;
    }
    names.clear();
    // readdir returns null both at the end and on failure, so errno is cleared first and checked
    // after the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return errno == 0 ? 0 : -1;
}

SystemCalls& systemCalls() {
    // Made on the first call and shared by every caller after it.
    static PosixSystemCalls calls;
    return calls;
}

} // namespace fr
