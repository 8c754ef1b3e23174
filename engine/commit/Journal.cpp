#include "engine/commit/Journal.h"

#include "engine/commit/Checksum.h"
#include "engine/commit/JournalFormat.h"
#include "engine/system/FileTransfer.h"
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fr::journal {
namespace {

// A rewrite in place writes the new content after its journal's last write; a change to the
// file later than this allows was made by someone else after the crash.
constexpr std::int64_t graceSeconds = 60;
constexpr std::int64_t slowestBytesPerSecond = 8 << 20;

/// A journal found on disk, open and locked for reading.
struct Found {
    int dirFd;
    const std::string& name;
    int fd;
    struct stat status;
};

enum class Soundness { Sound, Damaged, Unreadable };

bool takeLock(SystemCalls& system, int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return system.fcntlLock(fd, F_OFD_SETLK, &lock) == 0;
}

bool later(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

/// The file the journal names, opened and locked; -1 when it cannot be had.
int openRecordedFile(SystemCalls& system, const Header& header) {
    if (header.path.empty())
        return -1;
    const int file = system.open(header.path.c_str(),
                                 O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (file >= 0 && !takeLock(system, file, F_WRLCK)) {
        system.close(file);
        return -1;
    }
    return file;
}

// The file the journal was written for: the same inode, and the same handle and birth time
// where the file system keeps them. The device number may change when a disk comes back
// under another one, so it decides only where nothing else can. A version 1 journal
// records no birth time: a file made after it took over the inode number of a deleted one.
bool belongsTo(SystemCalls& system, int file, const struct stat& now, const Header& header,
               const struct stat& journal) {
    if (!S_ISREG(now.st_mode) || static_cast<std::uint64_t>(now.st_ino) != header.base.inode)
        return false;
    bool identified = false;
    std::string handle;
    if (!header.handle().empty() && system.fileHandle(file, handle) == 0) {
        if (handle != header.handle())
            return false;
        identified = true;
    }
    struct timespec born {};
    if (system.birthTime(file, born) == 0) {
        const IdentityHeader& recorded = header.identity;
        if (header.hasIdentity() && recorded.bornSeconds >= 0) {
            if (born.tv_sec != recorded.bornSeconds || born.tv_nsec != recorded.bornNanoseconds)
                return false;
        } else if (later(born, journal.st_mtim)) {
            return false;
        }
        identified = true;
    }
    return identified || static_cast<std::uint64_t>(now.st_dev) == header.base.device;
}

bool untouched(const struct stat& now, const Header& header) {
    return static_cast<std::uint64_t>(now.st_size) == header.base.formerSize &&
           now.st_mtim.tv_sec == header.base.modifiedSeconds &&
           now.st_mtim.tv_nsec == header.base.modifiedNanoseconds;
}

// Between the journal's last write and its removal, the rewrite leaves the file at its
// former size, growing towards the new one, or at the new one; play-back keeps to the same.
bool changeExplained(const struct stat& now, const Header& header, const struct stat& journal) {
    if (untouched(now, header))
        return true;
    const std::uint64_t former = header.base.formerSize;
    const std::uint64_t fresh = header.hasIdentity() ? header.identity.newSize : former;
    const auto size = static_cast<std::uint64_t>(now.st_size);
    if (header.hasIdentity() && size != fresh && (size < former || size > std::max(former, fresh)))
        return false;
    const auto allowed =
        graceSeconds + static_cast<std::int64_t>((former + fresh) / slowestBytesPerSecond);
    return now.st_ctim.tv_sec <= journal.st_mtim.tv_sec + allowed;
}

// fr writes every byte of a journal, so one with a hole, or of another size than its
// header gives, was cut short or changed since.
Soundness soundnessOf(SystemCalls& system, const Found& journal, const Header& header) {
    const std::int64_t size = journal.status.st_size;
    if (size != header.journalSize())
        return Soundness::Damaged;
    const off_t hole = system.seekHole(journal.fd, 0);
    if (hole >= 0 && hole < size)
        return Soundness::Damaged;
    Checksum former;
    const std::int32_t code =
        readPieces(system, journal.fd, header.contentOffset(),
                   static_cast<std::int64_t>(header.base.formerSize), [&](std::string_view piece) {
                       former.add(piece);
                       return 0;
                   });
    if (code != 0)
        return Soundness::Unreadable;
    return former.value() == header.base.formerChecksum ? Soundness::Sound : Soundness::Damaged;
}

std::int32_t rollBack(SystemCalls& system, const Found& journal, int file, const Header& header) {
    const auto size = static_cast<std::int64_t>(header.base.formerSize);
    if (const std::int32_t code =
            copyBytes(system, journal.fd, header.contentOffset(), file, 0, size))
        return code;
    if (system.ftruncate(file, size) != 0 || system.fsync(file) != 0)
        return codeOfLastError();
    return 0;
}

void removeJournal(SystemCalls& system, const Found& journal) {
    if (system.unlinkat(journal.dirFd, journal.name.c_str(), 0) == 0)
        system.fsync(journal.dirFd);
}

// The journal is this file's: play it back, unless the file shows what no crash leaves.
Outcome judge(SystemCalls& system, const Found& journal, int file, const struct stat& now,
              const Header& header) {
    switch (soundnessOf(system, journal, header)) {
    case Soundness::Unreadable:
        return Outcome::Failed;
    case Soundness::Damaged:
        // Removed only where the crash came before the first byte of the file changed.
        if (!untouched(now, header))
            return Outcome::Failed;
        removeJournal(system, journal);
        return Outcome::Discarded;
    case Soundness::Sound:
        break;
    }
    if (!changeExplained(now, header, journal.status) ||
        rollBack(system, journal, file, header) != 0)
        return Outcome::Failed;
    removeJournal(system, journal);
    return Outcome::RolledBack;
}

Outcome playBack(SystemCalls& system, const Found& journal, int file) {
    Header header;
    switch (readHeader(system, journal.fd, journal.status.st_size, header)) {
    case Reading::Unreadable:
        return Outcome::Failed;
    case Reading::Incomplete:
        // Its file is touched only once the journal is whole and on disk.
        removeJournal(system, journal);
        return Outcome::Discarded;
    case Reading::Whole:
        break;
    }
    const bool ownFile = file < 0;
    if (ownFile)
        file = openRecordedFile(system, header);
    Outcome outcome = Outcome::Kept;
    struct stat now {};
    if (file >= 0 && system.fstat(file, &now) == 0 &&
        belongsTo(system, file, now, header, journal.status))
        outcome = judge(system, journal, file, now, header);
    if (ownFile && file >= 0)
        system.close(file);
    return outcome;
}

} // namespace

bool writtenByThisUser(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == geteuid() &&
           (status.st_mode & 077) == 0;
}

Outcome recover(SystemCalls& system, int dirFd, const std::string& name, int file) {
    struct stat entry {};
    if (system.lstatat(dirFd, name.c_str(), &entry) != 0)
        return errno == ENOENT ? Outcome::Kept : Outcome::Failed;
    if (!writtenByThisUser(entry))
        return Outcome::Kept;
    Found journal{dirFd, name, -1, {}};
    journal.fd = system.openat(dirFd, name.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (journal.fd < 0)
        return errno == ENOENT ? Outcome::Kept : Outcome::Failed;
    Outcome outcome = Outcome::Kept;
    if (system.fstat(journal.fd, &journal.status) != 0)
        outcome = Outcome::Failed;
    // Checked again on what was opened, as the name may have been swapped meanwhile. The
    // writer of a journal holds a lock on it for as long as the journal is in use.
    else if (journal.status.st_ino == entry.st_ino && journal.status.st_dev == entry.st_dev &&
             writtenByThisUser(journal.status) && takeLock(system, journal.fd, F_RDLCK))
        outcome = playBack(system, journal, file);
    system.close(journal.fd);
    return outcome;
}

Outcome recoverJournalsOf(SystemCalls& system, const JournalPlaces& places, int file) {
    Outcome worst = Outcome::Kept;
    const auto note = [&](Outcome outcome) {
        if (outcome == Outcome::Failed ||
            (outcome == Outcome::RolledBack && worst != Outcome::Failed))
            worst = outcome;
    };
    if (places.folder >= 0 && places.beside)
        note(recover(system, places.folder, *places.beside, file));
    if (places.stateFolder >= 0)
        note(recover(system, places.stateFolder, stateFolderName(places.inode), file));
    return worst;
}

} // namespace fr::journal
