/*
 * Takes and releases a lock file made with O_EXCL beside a file, whose text "fr HOST PID TIME"
 * lets a later take judge it stale. take tries at most twice: when creation meets an existing
 * lock, isStale reads it, and removeStale unlinks it only if it is still the same file before the
 * second try. Any lock that is not judged stale means access denied. The object owns the lock
 * file's name and unlinks it on destruction.
 */
#include "engine/textfile/ShareLock.h"

#include "engine/state/ErrorCodes.h"
#include "engine/system/FileTransfer.h"
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace fr {
namespace {

// Bounds the bytes of a lock file that are read, with one byte left for a terminator.
constexpr std::size_t longestLock = 512;

std::string hostName() {
    char name[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when it is
    // cut.
    if (gethostname(name, sizeof name - 1) != 0)
        return "?";
    return name;
}

std::string lockText() {
    return "fr " + hostName() + " " + std::to_string(getpid()) + " " +
           std::to_string(std::time(nullptr)) + "\n";
}

// A lock whose process is gone on this host, or that no run can still be using.
bool isStale(SystemCalls& system, int dirFd, const std::string& name, struct stat& found) {
    const int fd = system.openat(dirFd, name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0)
        return false;
    char bytes[longestLock] = {};
    // Only a regular file is read; anything else counts as a failed read, and so as a lock that is
    // not stale.
    const ssize_t got = system.fstat(fd, &found) == 0 && S_ISREG(found.st_mode)
                            ? system.pread(fd, bytes, sizeof bytes - 1, 0)
                            : -1;
    system.close(fd);
    if (got < 0)
        return false;
    std::istringstream fields(std::string(bytes, static_cast<std::size_t>(got)));
    std::string tag, host;
    long pid = 0;
    fields >> tag >> host >> pid;
    // kill with signal 0 fails with ESRCH only when no such process exists; EPERM means that one
    // lives, so the lock stands.
    if (tag == "fr" && host == hostName() && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
        errno == ESRCH)
        return true;
    // Holds for a lock of any host: with staleSeconds at 600, a lock last changed 601 seconds ago
    // is stale.
    return found.st_mtim.tv_sec + ShareLock::staleSeconds < std::time(nullptr);
}

// Removes the stale lock only while the name still holds the file judged stale.
void removeStale(SystemCalls& system, int dirFd, const std::string& name,
                 const struct stat& stale) {
    struct stat now {};
    // Another station may have removed and made the lock again since it was judged, so a differing
    // inode or device leaves the file alone.
    if (system.lstatat(dirFd, name.c_str(), &now) == 0 && now.st_ino == stale.st_ino &&
        now.st_dev == stale.st_dev)
        system.unlinkat(dirFd, name.c_str(), 0);
}

} // namespace

std::string ShareLock::nameFor(const std::string& name) {
    return "." + name + ".fr-lock";
}

ShareLock::ShareLock(SystemCalls& system, std::shared_ptr<const Directory> directory,
                     std::string name)
    : system_(system), directory_(std::move(directory)), name_(std::move(name)) {}

ShareLock::~ShareLock() {
    system_.unlinkat(directory_->fd, name_.c_str(), 0);
}

std::int32_t ShareLock::take(SystemCalls& system, std::shared_ptr<const Directory> directory,
                             const std::string& name, std::unique_ptr<ShareLock>& taken) {
    // Without a directory no lock file can be made, and the file is refused.
    if (!directory)
        return errorcode::accessDenied;
    const std::string lock = nameFor(name);
    // The second attempt follows the removal of a stale lock; a lock found again after it still
    // means access denied.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL makes the server itself refuse a second lock.
        const int fd = system.openat(directory->fd, lock.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const std::string text = lockText();
            writeAll(system, fd, text.data(), text.size(), 0);
            system.close(fd);
            taken.reset(new ShareLock(system, std::move(directory), lock));
            return 0;
        }
        // Failures other than an existing lock are reported as their own code.
        if (errno != EEXIST)
            return codeOfLastError();
        struct stat stale {};
        if (!isStale(system, directory->fd, lock, stale))
            return errorcode::accessDenied;
        removeStale(system, directory->fd, lock, stale);
    }
    return errorcode::accessDenied;
}

} // namespace fr
