#include "engine/commit/CommitPipeline.h"
#include "engine/commit/JournalCommit.h"
#include "engine/commit/Leftovers.h"
#include "engine/commit/RewriteFailure.h"
#include "engine/commit/TemporaryFileCommit.h"
#include "engine/state/ErrorCodes.h"
#include "engine/system/SystemCalls.h"
#include "engine/textfile/LineFormat.h"
#include "engine/textfile/OpenFile.h"
#include "engine/textfile/ReadWindow.h"
#include "engine/textfile/TextFile.h"

// Writing: EMPTY, ADD and CLOSE, which commits the rewrite or hands it over.
namespace fr {

using namespace errorcode;

// Chooses how the rewrite will be committed: a temporary file renamed over the file, or in
// place under a journal where a rename would not do. NotWritten when neither can begin.
RewriteFailure TextFile::beginRewrite(OpenFile& file) {
    const bool hidesOpenFile = file.directory && file.directory->kind.hidesOpenFileOnRename;
    const RewriteTarget target{file.fd,        file.opened, file.directory,
                               file.entryName, file.name,   hidesOpenFile};
    if (file.directory)
        removeStaleTemporaries(system_, file.directory->fd, file.entryName, file.opened.st_uid,
                               directories_.leftoversOf(file.entryName));
    // A rename would part a file from its other hard links.
    if (file.opened.st_nlink <= 1) {
        std::unique_ptr<TemporaryFileCommit> temporary;
        switch (TemporaryFileCommit::create(system_, target, temporary)) {
        case TemporaryFileCommit::Made::Yes:
            file.rewrite.begin(std::move(temporary), Rewrite::Strategy::TemporaryFile);
            // The commit closes the file before its rename.
            if (hidesOpenFile)
                file.fd = -1;
            return RewriteFailure::None;
        case TemporaryFileCommit::Made::Failed:
            file.rewrite.begin(nullptr, Rewrite::Strategy::TemporaryFile);
            return RewriteFailure::NotWritten;
        case TemporaryFileCommit::Made::NotHere:
            break;
        }
    }
    file.rewrite.begin(std::make_unique<JournalCommit>(system_, target, heldBytesInPlace_),
                       Rewrite::Strategy::InPlace);
    return RewriteFailure::None;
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
    RewriteFailure failure = file.rewrite.begun() ? RewriteFailure::None : beginRewrite(file);
    if (failure == RewriteFailure::None)
        failure = file.rewrite.startFromEmpty();
    if (failure != RewriteFailure::None) {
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
    if (!file.rewrite.begun() && file.rewrite.state() != Rewrite::State::Failed) {
        failure = beginRewrite(file);
        if (failure == RewriteFailure::None)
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

// A commit in place holds part of the new content in memory, one through a link may share
// its file with a later entry, and one under a lock file keeps it until the commit is done:
// all finish here.
bool TextFile::mayHandOver(const OpenFile& file) const {
    const Rewrite::State state = file.rewrite.state();
    return background_ &&
           (state == Rewrite::State::FromEmpty || state == Rewrite::State::Appending) &&
           file.rewrite.strategy() == Rewrite::Strategy::TemporaryFile &&
           !file.reachedThroughLink && !file.shareLock;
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
        if (file.fd >= 0)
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
