/*
 * Reads a regular file whole without taking a lock and reports which content it read. readUnlocked
 * opens it without following a link or blocking, checks with fstat that it is regular and within
 * maxBytes, and runs readThrough, which hands each buffer of bytes to `take`. It then probes for
 * another program's write lock, and returns the identity from the status taken at open only when
 * every step passed; the descriptor is closed on each path.
 */
#include "engine/textfile/UnlockedRead.h"

#include "engine/system/SystemCalls.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace fr {

namespace {

bool operator==(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Another program's write lock, as another copy of fr holds it while it rewrites the file.
bool heldForWriting(SystemCalls& system, int fd) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    // A read-lock probe with l_start and l_len left 0 covers the whole file and conflicts only
    // with write locks; a failed query counts as held.
    return system.fcntlLock(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// Reads the whole open file through `buffer`; false when a read fails or comes short, or
// `take` cannot take what it is handed.
bool readThrough(SystemCalls& system, int fd, std::int64_t size, std::span<char> buffer,
                 const LinesTaker& take) {
    std::int64_t offset = 0;
    std::size_t held = 0;
    for (;;) {
        const auto room = static_cast<std::int64_t>(buffer.size() - held);
        if (const std::int64_t wanted = std::min(room, size - offset); wanted > 0) {
            const ssize_t got =
                system.pread(fd, buffer.data() + held, static_cast<std::size_t>(wanted), offset);
            // A read of 0 means the file shrank since fstat.
            if (got <= 0)
                return false;
            offset += got;
            held += static_cast<std::size_t>(got);
        }
        const bool isLast = offset == size;
        if (held == 0)
            return isLast;
        const std::size_t taken = take(std::string_view(buffer.data(), held), isLast);
        // Nothing taken from a full buffer means a line longer than the buffer; nothing taken at
        // the end means bytes `take` cannot take. Otherwise the loop reads more.
        if (taken == 0 && (isLast || held == buffer.size()))
            return false;
        // The untaken tail moves to the front: with 8 held and 5 taken, 3 bytes move and the next
        // read has room for 5.
        std::memmove(buffer.data(), buffer.data() + taken, held - taken);
        held -= taken;
    }
}

} // namespace

ContentIdentity ContentIdentity::of(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, status.st_ctim, status.st_mtim};
}

bool operator==(const ContentIdentity& a, const ContentIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.changed == b.changed && a.modified == b.modified;
}

std::optional<ContentIdentity> readUnlocked(SystemCalls& system, const std::string& name,
                                            std::int64_t maxBytes, std::span<char> buffer,
                                            const LinesTaker& take) {
    const int fd =
        system.open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<ContentIdentity> read;
    if (system.fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maxBytes &&
        readThrough(system, fd, status.st_size, buffer, take) && !heldForWriting(system, fd))
        read = ContentIdentity::of(status);
    system.close(fd);
    return read;
}

} // namespace fr
