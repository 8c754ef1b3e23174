#include "engine/textfile/ListedName.h"

#include "engine/state/ErrorCodes.h"
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fr {

using namespace errorcode;

std::string folderOf(const std::string& name) {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string entryOf(const std::string& name) {
    return name.substr(name.rfind('/') + 1);
}

namespace {

bool directoryOfNameMissing(SystemCalls& system, const std::string& name) {
    if (name.find('/') == std::string::npos)
        return false;
    struct stat info {};
    if (system.lstatat(AT_FDCWD, folderOf(name).c_str(), &info) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
}

// The rule the kernel applies to links in sticky folders: a link is trusted when the user
// or the folder's owner made it. The "/." makes the folder the one that holds the link, not
// a link to it.
bool trustedLink(SystemCalls& system, const std::string& name, const struct stat& link) {
    struct stat folder {};
    return link.st_uid == geteuid() ||
           (system.lstatat(AT_FDCWD, (folderOf(name) + "/.").c_str(), &folder) == 0 &&
            link.st_uid == folder.st_uid);
}

// The code for a name that cannot be opened or looked at.
std::int32_t nameFailed(SystemCalls& system, const std::string& name, int error) {
    if (error == ENOENT && directoryOfNameMissing(system, name))
        return pathNotFound;
    return errorCodeForErrno(error);
}

} // namespace

std::int32_t openListedName(SystemCalls& system, const std::string& name, int flags,
                            ListedAs listed, int& fd) {
    struct stat link {};
    if (listed == ListedAs::Link && system.lstatat(AT_FDCWD, name.c_str(), &link) != 0)
        return nameFailed(system, name, errno);
    const bool followsLink = listed == ListedAs::Link && S_ISLNK(link.st_mode);
    if (followsLink && !trustedLink(system, name, link))
        return accessDenied;
    fd = system.open(name.c_str(), followsLink ? flags : flags | O_NOFOLLOW, 0);
    if (fd < 0)
        return errno == ELOOP ? accessDenied : nameFailed(system, name, errno);
    // The link that was checked must be the one that was followed.
    struct stat now {};
    if (followsLink && (system.lstatat(AT_FDCWD, name.c_str(), &now) != 0 ||
                        now.st_dev != link.st_dev || now.st_ino != link.st_ino)) {
        system.close(fd);
        fd = -1;
        return accessDenied;
    }
    return 0;
}

} // namespace fr
