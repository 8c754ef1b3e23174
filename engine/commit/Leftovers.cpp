#include "engine/commit/Leftovers.h"

#include "engine/system/SystemCalls.h"

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fr {
namespace {

constexpr std::size_t longestBase = 200;
constexpr std::string_view marker = ".fr-";
constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t suffixLength = 6;

std::string prefixOf(std::string_view name) {
    return "." + std::string(name.substr(0, longestBase)) + std::string(marker);
}

// A temporary file belongs to the user who made it, or to the file's owner once it was
// given the file's owner; anything else under such a name is another user's.
bool madeForThisFile(const struct stat& status, uid_t fileOwner) {
    return S_ISREG(status.st_mode) && status.st_nlink == 1 &&
           (status.st_uid == geteuid() || status.st_uid == fileOwner);
}

// A writer holds its temporary file with a lock; one that can be locked was left behind.
bool leftBehind(SystemCalls& system, int fd, uid_t fileOwner) {
    struct stat status {};
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return system.fstat(fd, &status) == 0 && madeForThisFile(status, fileOwner) &&
           system.fcntlLock(fd, F_OFD_SETLK, &lock) == 0;
}

} // namespace

std::string temporaryName(std::string_view name) {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string temporary = prefixOf(name);
    for (std::size_t i = 0; i < suffixLength; ++i)
        temporary.push_back(letters[pick(random)]);
    return temporary;
}

bool isTemporaryOf(std::string_view candidate, std::string_view name) {
    const std::string prefix = prefixOf(name);
    if (candidate.size() != prefix.size() + suffixLength || !candidate.starts_with(prefix))
        return false;
    return std::ranges::all_of(candidate.substr(prefix.size()),
                               [](char c) { return letters.find(c) != std::string_view::npos; });
}

void removeStaleTemporaries(SystemCalls& system, int dirFd, std::string_view name, uid_t fileOwner,
                            const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        if (!isTemporaryOf(candidate, name))
            continue;
        const int fd = system.openat(dirFd, candidate.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
        if (fd < 0)
            continue;
        if (leftBehind(system, fd, fileOwner))
            system.unlinkat(dirFd, candidate.c_str(), 0);
        system.close(fd);
    }
}

} // namespace fr
