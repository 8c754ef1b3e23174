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
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"
#include "engine/textfile/LineFormat.h"
#include "engine/textfile/ListedName.h"
#include "engine/textfile/ReadWindow.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>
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

struct TextFile::OpenFile {
    int fd = -1;
    std::string name;
    struct stat opened {};
    bool writeAccess = false;
    bool exclusive = false;
    bool positioned = false;
    bool hasLine = false;
    bool cutByTabs = false;
    bool tooLong = false;
    bool followsEndMark = false;
    std::int64_t size = 0;
    std::int64_t nextOffset = 0;
    std::int64_t lineBytes = 0;
    std::int64_t tailOffset = -1;
    std::shared_ptr<const Directory> directory;
    std::string entryName;
    bool reachedThroughLink = false;
    Rewrite rewrite;

    void forgetLineFlags() { cutByTabs = tooLong = followsEndMark = false; }
};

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
        system_.close(file_->fd);
    }
    releaseDirectories();
}

void TextFile::commitInBackground(std::size_t workers) {
    background_ = std::make_unique<CommitPipeline>(system_, workers, 2 * workers);
}

std::optional<FinishedCommit> TextFile::takeCommitResult(bool wait) {
    if (!background_)
        return std::nullopt;
    const std::optional<CommitResult> result = background_->takeResult(wait);
    if (!result)
        return std::nullopt;
    return FinishedCommit{result->note, userCodeOf(result->failure)};
}

void TextFile::releaseDirectories() {
    directories_.release();
    if (stateFolder_ >= 0)
        system_.close(stateFolder_);
    stateFolder_ = -1;
    stateFolderLooked_ = false;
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
    file.directory = directories_.open(folderOf(file.name), file.entryName, device, inode);
    if (file.directory)
        return;
    std::string target;
    if (system_.realpath(file.name.c_str(), target) != 0)
        return;
    file.entryName = entryOf(target);
    file.directory = directories_.open(folderOf(target), file.entryName, device, inode);
}

// Plays back a journal that a crash left for the file. Returns 0, or 90 when a journal that
// may be hot stays: the file may hold a mix and is not to be read or rewritten.
std::int32_t TextFile::recoverJournals(OpenFile& file) {
    if (!stateFolderLooked_) {
        stateFolderLooked_ = true;
        stateFolder_ = openStateFolder(system_, false);
    }
    journal::JournalPlaces places{-1, nullptr, stateFolder_, file.opened.st_ino};
    const std::string beside = journal::besideName(file.entryName);
    if (file.directory) {
        places.folder = file.directory->fd;
        const std::vector<std::string> leftovers = directories_.leftoversOf(file.entryName);
        if (std::ranges::find(leftovers, beside) != leftovers.end())
            places.beside = &beside;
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

void TextFile::OPEN(std::uint8_t mode, ListedAs listed) {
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
    std::int32_t code = admit(*file, mode);
    if (code == 0) {
        locateEntry(*file);
        if (file->writeAccess && file->exclusive)
            code = recoverJournals(*file);
    }
    if (code != 0) {
        system_.close(fd);
        error_.post(code);
        return;
    }
    file->size = file->opened.st_size;
    window_->clear();
    file_ = std::move(file);
    error_.clear();
}

void TextFile::SET() {
    if (!openOrPost())
        return;
    file_->nextOffset = 0;
    file_->positioned = true;
    error_.clear();
}

void TextFile::readFailed(std::int32_t code) {
    file_->positioned = false;
    file_->hasLine = false;
    error_.post(code);
}

void TextFile::NEXT() {
    using namespace lineformat;
    if (!openOrPost())
        return;
    OpenFile& file = *file_;
    file.forgetLineFlags();
    const std::int64_t start = file.nextOffset;
    if (!file.positioned || start >= file.size) {
        readFailed(notAvailable);
        return;
    }
    ReadWindow::Bytes in;
    if (!window_->load(file.fd, start, storeLookahead, file.size, in)) {
        ASC.REGEL.clear();
        readFailed(codeOfLastError());
        return;
    }
    if (in.bytes.empty() || in.bytes.front() == endMark) {
        ASC.REGEL.clear();
        if (!in.bytes.empty() && start + 1 < file.size) {
            file.followsEndMark = true;
            file.tailOffset = start;
        }
        readFailed(notAvailable);
        return;
    }
    const StoreResult stored = storeLine(in.bytes, ASC.REGEL.data());
    std::int64_t taken = static_cast<std::int64_t>(stored.taken);
    std::size_t contentBytes = stored.end == StoreEnd::Terminated ? stored.taken - 2 : stored.taken;
    std::size_t skippedContent = 0;
    const bool atEnd = stored.taken == in.bytes.size() && in.isLast;
    if (stored.end != StoreEnd::Terminated && !atEnd &&
        !skipLongLine(start, taken, skippedContent)) {
        ASC.REGEL.clear();
        readFailed(codeOfLastError());
        return;
    }
    contentBytes += skippedContent;
    file.cutByTabs = skippedContent > 0 && contentBytes <= lineWidth;
    file.tooLong = contentBytes > lineWidth;
    file.lineBytes = taken;
    file.nextOffset = start + taken;
    file.hasLine = true;
    error_.clear();
}

// A hole in a sparse file holds only NUL bytes; the bytes of one from `offset` on, 0 where
// data lies there or where the system cannot tell.
std::int64_t TextFile::holeAt(std::int64_t offset) {
    const off_t data = system_.seekData(file_->fd, offset);
    if (data < 0)
        return errno == ENXIO ? file_->size - offset : 0;
    return std::min<std::int64_t>(data, file_->size) - offset;
}

// Takes the rest of a line that did not fit the record, from `start` + `taken` up to its
// CR LF or Ctrl-Z. NUL bytes belong to the line, so a hole is stepped over unread. False
// with errno set when a read fails.
bool TextFile::skipLongLine(std::int64_t start, std::int64_t& taken, std::size_t& content) {
    using namespace lineformat;
    ReadWindow::Bytes in;
    for (;;) {
        if (!window_->held(start + taken, 2, in)) {
            const std::int64_t hole = std::max<std::int64_t>(holeAt(start + taken), 0);
            taken += hole;
            content += static_cast<std::size_t>(hole);
            if (start + taken >= file_->size)
                return true;
        }
        if (!window_->load(file_->fd, start + taken, 2, file_->size, in))
            return false;
        const SkipResult skipped = skipRestOfLine(in.bytes, in.isLast);
        taken += static_cast<std::int64_t>(skipped.taken);
        content += skipped.contentBytes;
        if (skipped.done || in.bytes.empty())
            return true;
    }
}

bool TextFile::peekHeldLines(std::string_view& bytes, bool& isLast) {
    if (!file_ || !file_->positioned || file_->nextOffset >= file_->size)
        return false;
    ReadWindow::Bytes in;
    if (!window_->held(file_->nextOffset, 0, in) || in.bytes.empty())
        return false;
    bytes = in.bytes;
    isLast = in.isLast;
    return true;
}

void TextFile::skipPeekedLines(std::size_t bytes, std::size_t lastLineBytes) {
    if (!openOrPost())
        return;
    OpenFile& file = *file_;
    file.forgetLineFlags();
    file.lineBytes = static_cast<std::int64_t>(lastLineBytes);
    file.nextOffset += static_cast<std::int64_t>(bytes);
    file.hasLine = true;
    error_.clear();
}

std::int64_t TextFile::BYTES() {
    if (!openOrPost())
        return 0;
    error_.clear();
    return file_->hasLine ? file_->lineBytes : file_->size;
}

// Chooses how the rewrite will be committed: a temporary file renamed over the file, or in
// place under a journal where a rename would not do.
void TextFile::beginRewrite(OpenFile& file) {
    const RewriteTarget target{file.fd, file.opened, file.directory, file.entryName, file.name};
    if (file.directory)
        removeStaleTemporaries(system_, file.directory->fd, file.entryName, file.opened.st_uid,
                               directories_.leftoversOf(file.entryName));
    // A rename would part a file from its other hard links.
    if (file.opened.st_nlink <= 1)
        if (auto temporary = TemporaryFileCommit::create(system_, target))
            return file.rewrite.begin(std::move(temporary), Rewrite::Strategy::TemporaryFile);
    file.rewrite.begin(std::make_unique<JournalCommit>(system_, target, heldBytesInPlace_),
                       Rewrite::Strategy::InPlace);
}

void TextFile::EMPTY() {
    if (!openOrPost())
        return;
    if (!file_->exclusive) {
        error_.post(exclusiveRequired);
        return;
    }
    if (!file_->writeAccess) {
        error_.post(accessDenied);
        return;
    }
    OpenFile& file = *file_;
    if (!file.rewrite.begun())
        beginRewrite(file);
    if (const RewriteFailure failure = file.rewrite.startFromEmpty();
        failure != RewriteFailure::None) {
        error_.post(userCodeOf(failure));
        return;
    }
    file.size = 0;
    error_.clear();
}

void TextFile::ADD() {
    if (!openOrPost())
        return;
    OpenFile& file = *file_;
    if (!file.writeAccess) {
        error_.post(accessDenied);
        return;
    }
    RewriteFailure failure = RewriteFailure::None;
    if (!file.rewrite.begun()) {
        beginRewrite(file);
        failure = file.rewrite.startFromFormer(file.size);
    }
    lineBytes_.clear();
    const std::size_t written = lineformat::appendLine(lineBytes_, ASC.REGEL.view());
    if (failure == RewriteFailure::None)
        failure = file.rewrite.append(lineBytes_);
    if (failure != RewriteFailure::None) {
        error_.post(userCodeOf(failure));
        return;
    }
    file.size += static_cast<std::int64_t>(written);
    file.lineBytes = static_cast<std::int64_t>(written);
    file.hasLine = true;
    error_.clear();
}

// A commit in place holds part of the new content in memory, and one through a link may
// share its file with a later entry: both finish here.
bool TextFile::mayHandOver(const OpenFile& file) const {
    const Rewrite::State state = file.rewrite.state();
    return background_ &&
           (state == Rewrite::State::FromEmpty || state == Rewrite::State::Appending) &&
           file.rewrite.strategy() == Rewrite::Strategy::TemporaryFile && !file.reachedThroughLink;
}

CloseOutcome TextFile::CLOSE(CommitNote note) {
    if (!openOrPost())
        return {CloseOutcome::Kind::Failed, notOpen};
    OpenFile& file = *file_;
    const bool rewriting = file.rewrite.state() != Rewrite::State::None;
    // What followed an end mark goes back after the new lines.
    if (file.rewrite.state() == Rewrite::State::FromEmpty && file.tailOffset >= 0)
        file.rewrite.appendFormer(file.tailOffset, file.opened.st_size);
    CloseOutcome outcome;
    if (mayHandOver(file)) {
        background_->handOver(file.rewrite.handOver(), file.fd, note);
        outcome.kind = CloseOutcome::Kind::HandedOver;
    } else {
        const std::int32_t code = userCodeOf(file.rewrite.commit());
        system_.close(file.fd);
        outcome = code != 0   ? CloseOutcome{CloseOutcome::Kind::Failed, code}
                  : rewriting ? CloseOutcome{CloseOutcome::Kind::Committed, 0}
                              : CloseOutcome{};
    }
    file_.reset();
    window_->clear();
    if (outcome.code != 0)
        error_.post(outcome.code);
    else
        error_.clear();
    return outcome;
}

} // namespace fr
