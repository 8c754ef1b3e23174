#include "engine/commit/TemporaryFileCommit.h"

#include "engine/commit/Leftovers.h"
#include "engine/state/ErrorCodes.h"
#include "engine/system/Directory.h"
#include "engine/system/FileTransfer.h"
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace fr {
namespace {

constexpr std::size_t writeChunk = 256 * 1024;
constexpr std::size_t temporaryAttempts = 16;
constexpr std::size_t attributeBuffer = 4096;

// Attributes that only a privileged or security module may set are left as the new file
// has them.
bool notPermittedHere(int error) {
    return error == EPERM || error == EACCES || error == ENOTSUP;
}

// The folder refuses new files to this user, or has no room for another entry.
bool takesNoNewFile(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC ||
           error == EDQUOT;
}

// The kernel drops a file's capabilities on any write to it; a rewritten file must not
// keep them either.
bool dropsOnWrite(const char* attribute) {
    return std::strcmp(attribute, "security.capability") == 0;
}

} // namespace

TemporaryFileCommit::TemporaryFileCommit(SystemCalls& system, const RewriteTarget& target)
    : system_(system), target_(target), dirFd_(target.directory->fd) {}

TemporaryFileCommit::~TemporaryFileCommit() {
    dropTemporary();
    closeTarget();
}

void TemporaryFileCommit::closeTarget() {
    if (target_.closeBeforeRename && target_.fd >= 0)
        system_.close(std::exchange(target_.fd, -1));
}

TemporaryFileCommit::Made TemporaryFileCommit::create(SystemCalls& system,
                                                      const RewriteTarget& target,
                                                      std::unique_ptr<TemporaryFileCommit>& made) {
    if (!target.directory)
        return Made::NotHere;
    std::unique_ptr<TemporaryFileCommit> commit(new TemporaryFileCommit(system, target));
    const Made result = commit->makeTemporary();
    if (result == Made::Yes)
        made = std::move(commit);
    return result;
}

// A new file gets the effective user and, where the directory's group is the file's too,
// that group whichever rule (set-group-ID directory or the effective group) applies.
bool TemporaryFileCommit::ownerNeedsSetting() const {
    static const uid_t user = geteuid();
    static const gid_t group = getegid();
    const struct stat& opened = target_.opened;
    const Directory& directory = *target_.directory;
    return opened.st_uid != user || opened.st_gid != group || !directory.statusKnown ||
           directory.status.st_gid != opened.st_gid;
}

TemporaryFileCommit::Made TemporaryFileCommit::makeTemporary() {
    for (std::size_t attempt = 0; attempt < temporaryAttempts && tempFd_ < 0; ++attempt) {
        tempName_ = temporaryName(target_.entryName);
        tempFd_ = system_.openat(dirFd_, tempName_.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (tempFd_ < 0 && errno != EEXIST)
            return takesNoNewFile(errno) ? Made::NotHere : Made::Failed;
    }
    if (tempFd_ < 0)
        return Made::Failed;
    // The lock tells a later run that this file is in use, not left behind.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (system_.fcntlLock(tempFd_, F_OFD_SETLK, &lock) != 0) {
        dropTemporary();
        return Made::Failed;
    }
    // A new file that cannot have the former owner and group would change who may use it.
    const struct stat& opened = target_.opened;
    if (ownerNeedsSetting() && system_.fchown(tempFd_, opened.st_uid, opened.st_gid) != 0) {
        const Made result = errno == EPERM ? Made::NotHere : Made::Failed;
        dropTemporary();
        return result;
    }
    return Made::Yes;
}

void TemporaryFileCommit::dropTemporary() {
    if (tempFd_ < 0)
        return;
    system_.close(tempFd_);
    system_.unlinkat(dirFd_, tempName_.c_str(), 0);
    tempFd_ = -1;
}

std::int32_t TemporaryFileCommit::flush() {
    if (const std::int32_t code =
            writeAll(system_, tempFd_, pending_.data(), pending_.size(), written_))
        return code;
    written_ += static_cast<std::int64_t>(pending_.size());
    pending_.clear();
    return 0;
}

RewriteFailure TemporaryFileCommit::append(std::string_view bytes) {
    if (pending_.size() + bytes.size() > writeChunk && flush() != 0)
        return RewriteFailure::NotWritten;
    pending_.append(bytes);
    return RewriteFailure::None;
}

RewriteFailure TemporaryFileCommit::appendFormer(std::int64_t from, std::int64_t to) {
    if (flush() != 0 || copyBytes(system_, target_.fd, from, tempFd_, written_, to - from) != 0)
        return RewriteFailure::NotWritten;
    written_ += to - from;
    return RewriteFailure::None;
}

RewriteFailure TemporaryFileCommit::restart() {
    pending_.clear();
    written_ = 0;
    return system_.ftruncate(tempFd_, 0) == 0 ? RewriteFailure::None : RewriteFailure::NotWritten;
}

// Each list or value is first read into a buffer of a likely size; only a larger one costs
// a second call for its size.
std::int32_t TemporaryFileCommit::copyExtendedAttributes() {
    std::vector<char> names(attributeBuffer);
    ssize_t size = system_.flistxattr(target_.fd, names.data(), names.size());
    if (size < 0 && errno == ERANGE) {
        size = system_.flistxattr(target_.fd, nullptr, 0);
        if (size >= 0) {
            names.resize(static_cast<std::size_t>(size));
            size = system_.flistxattr(target_.fd, names.data(), names.size());
        }
    }
    if (size < 0)
        return errno == ENOTSUP ? 0 : codeOfLastError();
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        if (dropsOnWrite(name))
            continue;
        if (const std::int32_t code = copyExtendedAttribute(name, value))
            return code;
    }
    return 0;
}

std::int32_t TemporaryFileCommit::copyExtendedAttribute(const char* name,
                                                        std::vector<char>& value) {
    value.resize(attributeBuffer);
    ssize_t got = system_.fgetxattr(target_.fd, name, value.data(), value.size());
    if (got < 0 && errno == ERANGE) {
        got = system_.fgetxattr(target_.fd, name, nullptr, 0);
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            got = system_.fgetxattr(target_.fd, name, value.data(), value.size());
        }
    }
    if (got < 0)
        return codeOfLastError();
    if (system_.fsetxattr(tempFd_, name, value.data(), static_cast<std::size_t>(got), 0) == 0 ||
        notPermittedHere(errno))
        return 0;
    return codeOfLastError();
}

std::int32_t TemporaryFileCommit::copyAttributes() {
    if (const std::int32_t code = copyExtendedAttributes())
        return code;
    // The mode goes last: a change of owner clears set-user-ID, and an ACL sets the mode's
    // group bits from its mask.
    const mode_t mode = target_.opened.st_mode & 07777;
    return system_.fchmod(tempFd_, mode) == 0 ? 0 : codeOfLastError();
}

// Where the name no longer holds the former file (a share that moved it aside and went away),
// the new content is kept in the temporary file, for the user to put in place.
RewriteFailure TemporaryFileCommit::renameFailed() {
    struct stat now {};
    if (system_.lstatat(dirFd_, target_.entryName.c_str(), &now) == 0 &&
        now.st_ino == target_.opened.st_ino && now.st_dev == target_.opened.st_dev) {
        dropTemporary();
        return RewriteFailure::NotWritten;
    }
    system_.close(std::exchange(tempFd_, -1));
    return RewriteFailure::NameLost;
}

// A file no longer under its name was replaced by another program too.
RewriteFailure TemporaryFileCommit::checkUnchanged() {
    struct stat now {};
    if (system_.lstatat(dirFd_, target_.entryName.c_str(), &now) != 0)
        return errno == ENOENT ? RewriteFailure::ChangedMeanwhile : RewriteFailure::NotWritten;
    return unchangedSince(now, target_.opened) ? RewriteFailure::None
                                               : RewriteFailure::ChangedMeanwhile;
}

RewriteFailure TemporaryFileCommit::commit() {
    RewriteFailure failure = writeOut();
    if (failure == RewriteFailure::None)
        failure = putInPlace(false);
    return failure == RewriteFailure::None ? makeDurable() : failure;
}

std::optional<FlushableFileSystem> TemporaryFileCommit::sharedFlush() const {
    const Directory& directory = *target_.directory;
    if (!directory.kind.flushedWholeBySyncfs || !directory.statusKnown)
        return std::nullopt;
    // The directory was opened before the temporary file was made, so a flush through it
    // reports any write-back error of the temporary.
    return FlushableFileSystem{dirFd_, directory.status.st_dev};
}

// Attributes before the flush, so that the renamed file never shows the temporary's.
RewriteFailure TemporaryFileCommit::writeOut() {
    if (flush() != 0 || copyAttributes() != 0) {
        dropTemporary();
        return RewriteFailure::NotWritten;
    }
    return RewriteFailure::None;
}

RewriteFailure TemporaryFileCommit::putInPlace(bool fileSystemFlushed) {
    if (!fileSystemFlushed && system_.fsync(tempFd_) != 0) {
        dropTemporary();
        return RewriteFailure::NotWritten;
    }
    if (const RewriteFailure failure = checkUnchanged(); failure != RewriteFailure::None) {
        dropTemporary();
        return failure;
    }
    closeTarget();
    if (system_.renameat(dirFd_, tempName_.c_str(), dirFd_, target_.entryName.c_str()) != 0)
        return renameFailed();
    renameTicket_ = target_.directory->renamed();
    system_.close(tempFd_);
    tempFd_ = -1;
    return RewriteFailure::None;
}

RewriteFailure TemporaryFileCommit::makeDurable() {
    return target_.directory->syncRenames(renameTicket_) ? RewriteFailure::NotDurable
                                                         : RewriteFailure::None;
}

} // namespace fr
