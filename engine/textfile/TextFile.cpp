#include "engine/textfile/TextFile.h"

#include "engine/commit/CommitPipeline.h"
#include "engine/commit/CommitStrategy.h"
#include "engine/commit/Journal.h"
#include "engine/commit/JournalCommit.h"
#include "engine/commit/JournalFormat.h"
#include "engine/commit/Leftovers.h"
#include "engine/commit/Rewrite.h"
#include "engine/commit/StateFolder.h"
#include "engine/commit/TemporaryFileCommit.h"
#include "engine/state/ErrorCodes.h"
#include "engine/state/FileClock.h"
#include "engine/system/FileSystemKind.h"
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"
#include "engine/textfile/LineFormat.h"
#include "engine/textfile/ListedName.h"
#include "engine/textfile/OpenFile.h"
#include "engine/textfile/ReadWindow.h"
#include "engine/textfile/ShareLock.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fr {
namespace {

using namespace errorcode;

int accessFlags(std::uint8_t mode) {
    switch (mode & 0x03) {
    case 1:
        return O_WRONLY;
    case 2:
        return O_RDWR;
    default:
        return O_RDONLY;
    }
}

// Others may not write for these sharing values: 0x10, 0x20 and anything unknown.
bool deniesOthersWriting(std::uint8_t mode) {
    const int share = mode & 0x70;
    return share != 0x00 && share != 0x30 && share != 0x40;
}

} // namespace

TextFile::TextFile(ErrorState& error, const std::string& fileName)
    : TextFile(error, fileName, systemCalls()) {}

TextFile::TextFile(ErrorState& error, const std::string& fileName, SystemCalls& system)
    : TextFile(error, fileName, system, ReadWindow::defaultCapacity) {}

TextFile::TextFile(ErrorState& error, const std::string& fileName, SystemCalls& system,
                   std::size_t windowBytes)
    : error_(error), fileName_(fileName), system_(system),
      window_(
          std::make_unique<ReadWindow>(system, std::max(windowBytes, lineformat::storeLookahead))),
      directories_(system), heldBytesInPlace_(JournalCommit::defaultHeldBytes) {}

TextFile::~TextFile() {
    if (file_) {
        file_->rewrite.handOver().reset();
        if (file_->fd >= 0)
            system_.close(file_->fd);
    }
    releaseDirectories();
}

void TextFile::commitInBackground(std::size_t workers, std::size_t batch) {
    background_ = std::make_unique<CommitPipeline>(system_, workers, 2 * workers, batch);
}

std::optional<FinishedCommit> TextFile::takeCommitResult(bool wait) {
    if (!background_)
        return std::nullopt;
    const std::optional<CommitResult> result = background_->takeResult(wait);
    if (!result)
        return std::nullopt;
    return FinishedCommit{result->note, userCodeOf(result->failure)};
}

void TextFile::adoptListing(const FolderListing& listing) {
    directories_.adoptListing(listing);
}

void TextFile::releaseDirectories() {
    directories_.releaseAll();
    if (stateFolder_ >= 0)
        system_.close(stateFolder_);
    stateFolder_ = -1;
    stateFolderLooked_ = false;
    stateJournals_.clear();
}

TextFile::OpenFile* TextFile::openOrPost() {
    if (!file_)
        error_.post(notOpen);
    return file_.get();
}

bool TextFile::isOpen() const {
    return file_ != nullptr;
}

const struct stat& TextFile::openedStatus() const {
    return file_->opened;
}

bool TextFile::lineCutByTabs() const {
    return file_ && file_->cutByTabs;
}

bool TextFile::lineTooLong() const {
    return file_ && file_->tooLong;
}

bool TextFile::dataFollowsEndMark() const {
    return file_ && file_->followsEndMark;
}

// Finds the directory entry of the opened file: the name's own, or where the name is a
// symbolic link, the entry of the file it points to.
void TextFile::locateEntry(OpenFile& file) {
    const dev_t device = file.opened.st_dev;
    const ino_t inode = file.opened.st_ino;
    file.entryName = entryOf(file.name);
    file.directory =
        directories_.open(folderOf(file.name), file.entryName, device, inode, file.listedInode);
    if (file.directory)
        return;
    std::string target;
    if (system_.realpath(file.name.c_str(), target) != 0)
        return;
    file.entryName = entryOf(target);
    file.directory = directories_.open(folderOf(target), file.entryName, device, inode);
}

// A journal beside the file is looked for where the folder's listing shows one, or where the
// file changed since the listing, which may then have missed it.
bool TextFile::besideJournalMayBeHot(const OpenFile& file) {
    if (directories_.mayHoldLeftovers()) {
        const std::vector<std::string> leftovers = directories_.leftoversOf(file.entryName);
        if (std::ranges::find(leftovers, journal::besideName(file.entryName)) != leftovers.end())
            return true;
    }
    return changedSince(file.opened, directories_.listedAt());
}

// Plays back a journal that a crash left for the file. Returns 0, or 90 when a journal that
// may be hot stays: the file may hold a mix and is not to be read or rewritten.
std::int32_t TextFile::recoverJournals(OpenFile& file) {
    journal::JournalPlaces places{-1, nullptr, stateFolderFor(file.opened), file.opened.st_ino};
    std::string beside;
    if (file.directory) {
        places.folder = file.directory->fd;
        if (besideJournalMayBeHot(file)) {
            beside = journal::besideName(file.entryName);
            places.beside = &beside;
        }
    }
    switch (journal::recoverJournalsOf(system_, places, file.fd)) {
    case journal::Outcome::Failed:
        return fileSystemError;
    case journal::Outcome::RolledBack:
        return system_.fstat(file.fd, &file.opened) == 0 ? 0 : codeOfLastError();
    default:
        return 0;
    }
}

// The lock taken at admission reaches no other client on some shares: there a lock file
// beside the file keeps another station's fr out.
std::int32_t TextFile::keepOtherStationsOut(OpenFile& file) {
    const FileSystemKind kind =
        file.directory ? file.directory->kind : fileSystemOf(system_, file.fd, file.opened);
    if (!kind.locksStayLocal)
        return 0;
    return ShareLock::take(system_, file.directory, file.entryName, file.shareLock);
}

// The state folder is opened and listed once a run. A journal is hot only once its file was
// written to after it, so a file unchanged since the listing can have none that the listing
// missed; one changed since is looked for again. -1 when there is nothing to look at.
int TextFile::stateFolderFor(const struct stat& file) {
    if (!stateFolderLooked_ || (stateFolder_ < 0 && changedSince(file, stateListedAt_))) {
        stateFolderLooked_ = true;
        stateListedAt_ = fileClockSeconds();
        stateJournals_.clear();
        if (stateFolder_ < 0)
            stateFolder_ = openStateFolder(system_, false);
        // Where the folder cannot be listed, every file is looked for.
        if (stateFolder_ >= 0 && system_.listDirectory(stateFolder_, stateJournals_) != 0)
            stateListedAt_ = 0;
    }
    if (stateFolder_ < 0)
        return -1;
    const bool listed = !stateJournals_.empty() &&
                        std::ranges::find(stateJournals_, journal::stateFolderName(file.st_ino)) !=
                            stateJournals_.end();
    return listed || changedSince(file, stateListedAt_) ? stateFolder_ : -1;
}

// Takes the opened file's status and checks that the mode may have it: a regular file,
// writable for a writing mode, and locked where the mode keeps others from writing.
std::int32_t TextFile::admit(OpenFile& file, std::uint8_t mode) {
    if (system_.fstat(file.fd, &file.opened) != 0)
        return codeOfLastError();
    if (!S_ISREG(file.opened.st_mode))
        return accessDenied;
    if (file.writeAccess && (file.opened.st_mode & 0222) == 0)
        return accessDenied;
    if (!deniesOthersWriting(mode))
        return 0;
    struct flock lock {};
    lock.l_type = (mode & 0x03) == 0 || (mode & 0x03) == 3 ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (system_.fcntlLock(file.fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    return errno == EACCES || errno == EAGAIN ? accessDenied : codeOfLastError();
}

void TextFile::OPEN(std::uint8_t mode, ListedAs listed, ino_t listedInode) {
    if (file_) {
        error_.post(alreadyOpen);
        return;
    }
    // The variable holds the exact name: trailing spaces are part of a Linux file name, and
    // clipping them would open a namesake.
    const std::string& name = fileName_;
    if (name.find_first_not_of(' ') == std::string::npos || name.find('\0') != std::string::npos) {
        error_.post(invalidName);
        return;
    }
    // A link may lead to a file whose commit is still running: it is opened once that
    // commit is done, as the file it left.
    if (listed == ListedAs::Link && background_)
        background_->waitForAll();
    int fd = -1;
    const int flags = accessFlags(mode) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (const std::int32_t code = openListedName(system_, name, flags, listed, fd)) {
        error_.post(code);
        return;
    }
    auto file = std::make_unique<OpenFile>();
    file->fd = fd;
    file->name = name;
    file->writeAccess = (mode & 0x03) != 0 && (mode & 0x03) != 3;
    file->exclusive = (mode & 0x30) != 0;
    file->reachedThroughLink = listed == ListedAs::Link;
    file->listedInode = listedInode;
    std::int32_t code = admit(*file, mode);
    if (code == 0) {
        locateEntry(*file);
        if (file->writeAccess && file->exclusive)
            code = keepOtherStationsOut(*file);
        // What was opened before the lock file was taken may be a file that another station
        // has replaced since: the name is opened again under the lock.
        if (code == 0 && file->shareLock) {
            system_.close(std::exchange(file->fd, -1));
            code = openListedName(system_, name, flags, listed, file->fd);
            if (code == 0)
                code = admit(*file, mode);
        }
        if (code == 0 && file->writeAccess && file->exclusive)
            code = recoverJournals(*file);
    }
    if (code != 0) {
        file->shareLock.reset();
        if (file->fd >= 0)
            system_.close(file->fd);
        error_.post(code);
        return;
    }
    file->size = file->opened.st_size;
    window_->clear();
    file_ = std::move(file);
    error_.clear();
}

std::int64_t TextFile::BYTES() {
    if (!openOrPost())
        return 0;
    error_.clear();
    return file_->hasLine ? file_->lineBytes : file_->size;
}

} // namespace fr
