#include "engine/commit/JournalCommit.h"

#include "engine/commit/Checksum.h"
#include "engine/commit/Journal.h"
#include "engine/commit/StateFolder.h"
#include "engine/state/ErrorCodes.h"
#include "engine/system/Directory.h"
#include "engine/system/FileTransfer.h"
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"

#include <fcntl.h>
#include <iterator>
#include <new>
#include <utility>

namespace fr {

// A journal beside the file is found only under the name it was written for, while a file
// with more links may next be opened under another; the state folder finds it by inode.
JournalCommit::JournalCommit(SystemCalls& system, const RewriteTarget& target,
                             std::size_t heldBytes)
    : system_(system), target_(target),
      heldBytes_(heldBytes), places_{
                                 target.opened.st_nlink > 1 ? Where::StateFolder : Where::Beside,
                                 target.opened.st_nlink > 1 ? Where::Beside : Where::StateFolder} {}

JournalCommit::~JournalCommit() {
    dropJournal();
}

std::int64_t JournalCommit::storedOffset() const {
    return header_.contentOffset() + static_cast<std::int64_t>(header_.base.formerSize);
}

RewriteFailure JournalCommit::append(std::string_view bytes) {
    try {
        held_.append(bytes);
    } catch (const std::bad_alloc&) {
        return RewriteFailure::OutOfMemory;
    }
    newSize_ += bytes.size();
    return held_.size() >= heldBytes_ ? spill() : RewriteFailure::None;
}

RewriteFailure JournalCommit::appendFormer(std::int64_t from, std::int64_t to) {
    RewriteFailure failure = RewriteFailure::None;
    const std::int32_t code =
        readPieces(system_, target_.fd, from, to - from, [&](std::string_view piece) {
            failure = append(piece);
            return failure == RewriteFailure::None ? 0 : errorcode::accessDenied;
        });
    return code != 0 && failure == RewriteFailure::None ? RewriteFailure::NotWritten : failure;
}

RewriteFailure JournalCommit::restart() {
    held_.clear();
    newSize_ = 0;
    if (stored_ == 0)
        return RewriteFailure::None;
    stored_ = 0;
    return system_.ftruncate(place_.fd, storedOffset()) == 0 ? RewriteFailure::None
                                                             : RewriteFailure::NotWritten;
}

// Moves the held new content to the journal, so that memory holds only a bounded part.
RewriteFailure JournalCommit::spill() {
    if (place_.fd < 0 && !openJournal())
        return RewriteFailure::NotWritten;
    const auto at = storedOffset() + static_cast<std::int64_t>(stored_);
    if (writeAll(system_, place_.fd, held_.data(), held_.size(), at) != 0)
        return RewriteFailure::NotWritten;
    stored_ += held_.size();
    held_.clear();
    return RewriteFailure::None;
}

bool JournalCommit::openJournal() {
    while (placesTried_ < std::size(places_))
        if (openJournalIn(places_[placesTried_++]))
            return true;
    return false;
}

bool JournalCommit::openJournalIn(Where where) {
    if (where == Where::Beside) {
        if (!target_.directory)
            return false;
        place_ = {target_.directory->fd, false, journal::besideName(target_.entryName)};
    } else {
        const int folder = openStateFolder(system_, true);
        if (folder < 0)
            return false;
        place_ = {folder, true, journal::stateFolderName(target_.opened.st_ino)};
    }
    place_.fd = system_.openat(place_.dirFd, place_.name.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (place_.fd >= 0 && startJournal())
        return true;
    dropJournal();
    return false;
}

// Locks the new journal, as a sign that it is in use, and copies the former content into it.
bool JournalCommit::startJournal() {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (system_.fcntlLock(place_.fd, F_OFD_SETLK, &lock) != 0)
        return false;
    std::string path;
    if (system_.realpath(target_.name.c_str(), path) != 0)
        path.clear();
    header_ = journal::Header::of(system_, target_.fd, target_.opened, path);
    Checksum former;
    const std::int32_t code =
        copyBytes(system_, target_.fd, 0, place_.fd, header_.contentOffset(),
                  target_.opened.st_size, [&](std::string_view piece) { former.add(piece); });
    header_.base.formerChecksum = former.value();
    return code == 0;
}

// Writes the header and makes the journal durable, with its name. A journal that holds no
// new content yet can move to the next place when this fails.
bool JournalCommit::sealJournal() {
    for (;;) {
        if (place_.fd < 0 && !openJournal())
            return false;
        header_.identity.newSize = newSize_;
        header_.identity.newStored = stored_;
        const std::string bytes = header_.encode();
        if (writeAll(system_, place_.fd, bytes.data(), bytes.size(), 0) == 0 &&
            system_.fsync(place_.fd) == 0 && system_.fsync(place_.dirFd) == 0)
            return true;
        dropJournal();
        if (stored_ > 0)
            return false;
    }
}

void JournalCommit::dropJournal() {
    if (place_.fd >= 0) {
        if (system_.unlinkat(place_.dirFd, place_.name.c_str(), 0) == 0)
            system_.fsync(place_.dirFd);
        system_.close(place_.fd);
    }
    if (place_.ownsDir)
        system_.close(place_.dirFd);
    place_ = Place{};
}

RewriteFailure JournalCommit::checkUnchanged() {
    struct stat now {};
    if (system_.fstat(target_.fd, &now) != 0)
        return RewriteFailure::NotWritten;
    return unchangedSince(now, target_.opened) ? RewriteFailure::None
                                               : RewriteFailure::ChangedMeanwhile;
}

std::int32_t JournalCommit::overwrite() {
    if (const std::int32_t code = copyBytes(system_, place_.fd, storedOffset(), target_.fd, 0,
                                            static_cast<std::int64_t>(stored_)))
        return code;
    if (const std::int32_t code = writeAll(system_, target_.fd, held_.data(), held_.size(),
                                           static_cast<std::int64_t>(stored_)))
        return code;
    if (system_.ftruncate(target_.fd, static_cast<off_t>(newSize_)) != 0 ||
        system_.fsync(target_.fd) != 0)
        return codeOfLastError();
    return 0;
}

// After the overwrite: play the journal back at once when it failed, else remove it. A
// journal that cannot be removed is emptied, so that no later open plays it back.
RewriteFailure JournalCommit::finish(std::int32_t overwritten) {
    RewriteFailure failure = RewriteFailure::None;
    if (overwritten != 0) {
        // Playing back takes the journal's lock itself.
        system_.close(std::exchange(place_.fd, -1));
        failure = journal::recover(system_, place_.dirFd, place_.name, target_.fd) ==
                          journal::Outcome::RolledBack
                      ? RewriteFailure::NotWritten
                      : RewriteFailure::Torn;
    } else if (system_.unlinkat(place_.dirFd, place_.name.c_str(), 0) != 0) {
        system_.ftruncate(place_.fd, 0);
        system_.fsync(place_.fd);
        failure = RewriteFailure::NotDurable;
    } else if (system_.fsync(place_.dirFd) != 0) {
        failure = RewriteFailure::NotDurable;
    }
    if (place_.fd >= 0)
        system_.close(std::exchange(place_.fd, -1));
    dropJournal();
    return failure;
}

// The file is checked before the journal is made, so that a changed file costs no journal,
// and again once it is durable, just before the first byte of the file changes.
RewriteFailure JournalCommit::commit() {
    if (const RewriteFailure failure = checkUnchanged(); failure != RewriteFailure::None)
        return failure;
    if (!sealJournal())
        return RewriteFailure::NotWritten;
    if (const RewriteFailure failure = checkUnchanged(); failure != RewriteFailure::None) {
        dropJournal();
        return failure;
    }
    return finish(overwrite());
}

} // namespace fr
