#include "engine/textfile/JournalCommit.h"

#include "engine/state/ErrorCodes.h"
#include "engine/textfile/Directory.h"
#include "engine/textfile/FileTransfer.h"
#include "engine/textfile/Journal.h"
#include "engine/textfile/StateFolder.h"
#include "engine/textfile/SystemCalls.h"
#include "engine/textfile/SystemErrors.h"

#include <fcntl.h>
#include <new>
#include <utility>

namespace fr {

JournalCommit::JournalCommit(SystemCalls& system, const RewriteTarget& target)
    : system_(system), target_(target) {}

std::int32_t JournalCommit::append(std::string_view bytes) {
    try {
        content_.append(bytes);
    } catch (const std::bad_alloc&) {
        return errorcode::insufficientMemory;
    }
    return 0;
}

std::int32_t JournalCommit::appendFormer(std::int64_t from, std::int64_t to) {
    return readPieces(system_, target_.fd, from, to - from,
                      [this](std::string_view piece) { return append(piece); });
}

std::int32_t JournalCommit::restart() {
    content_.clear();
    return 0;
}

void JournalCommit::release(Place& place) {
    if (place.fd >= 0)
        system_.close(place.fd);
    if (place.ownsDir)
        system_.close(place.dirFd);
    place = Place{};
}

// Makes and writes the journal `name` in `dirFd`; a journal that cannot be written whole
// is removed again.
bool JournalCommit::writeJournalAt(Place& place, int dirFd, std::string name) {
    place.dirFd = dirFd;
    place.name = std::move(name);
    place.fd = system_.openat(dirFd, place.name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (place.fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    std::string path;
    if (system_.realpath(target_.name.c_str(), path) != 0)
        path.clear();
    if (system_.fcntlLock(place.fd, F_OFD_SETLK, &lock) == 0 &&
        journal::write(system_, place.fd, target_.fd, target_.opened, path) == 0 &&
        system_.fsync(dirFd) == 0)
        return true;
    system_.unlinkat(dirFd, place.name.c_str(), 0);
    system_.close(place.fd);
    place.fd = -1;
    return false;
}

bool JournalCommit::writeJournalBeside(Place& place) {
    return target_.directory &&
           writeJournalAt(place, target_.directory->fd, journal::besideName(target_.entryName));
}

bool JournalCommit::writeJournalInStateFolder(Place& place) {
    const int stateFolder = openStateFolder(system_, true);
    if (stateFolder < 0)
        return false;
    place.ownsDir = true;
    const struct stat& opened = target_.opened;
    if (writeJournalAt(place, stateFolder, journal::stateFolderName(opened.st_dev, opened.st_ino)))
        return true;
    release(place);
    return false;
}

// A journal beside the file is found only under the name it was written for, while a file
// with more links may next be opened under another; the state folder finds it by inode.
bool JournalCommit::writeJournal(Place& place) {
    if (target_.opened.st_nlink > 1)
        return writeJournalInStateFolder(place) || writeJournalBeside(place);
    return writeJournalBeside(place) || writeJournalInStateFolder(place);
}

std::int32_t JournalCommit::overwrite() {
    if (const std::int32_t code =
            writeAll(system_, target_.fd, content_.data(), content_.size(), 0))
        return code;
    if (system_.ftruncate(target_.fd, static_cast<off_t>(content_.size())) != 0 ||
        system_.fsync(target_.fd) != 0)
        return codeOfLastError();
    return 0;
}

// After the overwrite: play the journal back at once when it failed, else remove it. A
// journal that cannot be removed is emptied, so that no later open plays it back.
std::int32_t JournalCommit::finish(Place& place, std::int32_t overwritten) {
    std::int32_t code = 0;
    if (overwritten != 0) {
        // Playing back takes the journal's lock itself.
        system_.close(std::exchange(place.fd, -1));
        code = journal::recover(system_, place.dirFd, place.name, target_.fd) ==
                       journal::Outcome::RolledBack
                   ? errorcode::accessDenied
                   : errorcode::fileSystemError;
    } else if (system_.unlinkat(place.dirFd, place.name.c_str(), 0) != 0) {
        system_.ftruncate(place.fd, 0);
        system_.fsync(place.fd);
        code = errorcode::fileSystemError;
    } else if (system_.fsync(place.dirFd) != 0) {
        code = errorcode::fileSystemError;
    }
    release(place);
    return code;
}

std::int32_t JournalCommit::commit() {
    struct stat now {};
    if (system_.fstat(target_.fd, &now) != 0)
        return codeOfLastError();
    if (!unchangedSince(now, target_.opened))
        return errorcode::changedMeanwhile;
    Place place;
    if (!writeJournal(place))
        return errorcode::accessDenied;
    return finish(place, overwrite());
}

} // namespace fr
