/*
 * Finds, opens and sweeps the folder that holds journals which cannot lie beside their file.
 * openStateFolder takes its path from the environment and, when asked to, makes a missing folder
 * and opens it again. openFolder accepts only a folder of the effective user that is closed to
 * everybody else, and recoverStateFolder hands each entry with a journal's name to
 * journal::recover.
 */
#include "engine/commit/StateFolder.h"

#include "engine/commit/Journal.h"
#include "engine/commit/JournalFormat.h"
#include "engine/system/SystemCalls.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fr {
namespace {

std::string homeFolder() {
    // A relative HOME is ignored, and the password database is asked instead.
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    const passwd* user = getpwuid(geteuid());
    return user && user->pw_dir && *user->pw_dir == '/' ? user->pw_dir : "";
}

// Journals are trusted for what they hold, so their folder must be one that no one else can
// write: the user's own, closed to everybody else, and not a link to somewhere else.
bool isOwnPrivateFolder(const struct stat& status) {
    // A zero under 077 means the group and others have no read, write or search bit.
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

int openFolder(SystemCalls& system, const std::string& path) {
    const int folder =
        system.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (folder < 0)
        return -1;
    struct stat status {};
    if (system.fstat(folder, &status) == 0 && isOwnPrivateFolder(status))
        return folder;
    system.close(folder);
    // EACCES rather than the call's own errno keeps openStateFolder from trying to create a folder
    // that exists but fails this test.
    errno = EACCES;
    return -1;
}

// Makes each missing folder of `path` in turn, as mkdir -p does.
void makeFolders(SystemCalls& system, const std::string& path) {
    // The search starts after the root slash, so for "/a/b" it makes "/a" and then "/a/b", where
    // no slash is left and substr takes the whole path.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // Any error but EEXIST stops early; the second openFolder then reports the failure.
        if (system.mkdirat(AT_FDCWD, folder.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (slash == std::string::npos)
            return;
    }
}

} // namespace

std::string stateFolderPath() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/fr";
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/.local/state/fr";
}

int openStateFolder(SystemCalls& system, bool create) {
    const std::string path = stateFolderPath();
    if (path.empty())
        return -1;
    int folder = openFolder(system, path);
    // Only a missing folder is made, and only when the caller asked for it.
    if (folder < 0 && errno == ENOENT && create) {
        makeFolders(system, path);
        folder = openFolder(system, path);
    }
    return folder;
}

void recoverStateFolder(SystemCalls& system) {
    const int folder = openStateFolder(system, false);
    if (folder < 0)
        return;
    std::vector<std::string> names;
    if (system.listDirectory(folder, names) == 0)
        for (const std::string& name : names)
            if (journal::isJournalName(name))
                journal::recover(system, folder, name, -1);
    system.close(folder);
}

} // namespace fr
