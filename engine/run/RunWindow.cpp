/*
 * Wraps another WindowOps and forwards each call to it, adding one duty: failed commits that
 * TextFile finishes in the background are shown. reportCommits drains takeCommitResult and hands
 * each nonzero code to showUnderItsFile. That method saves FileNo, LineNo, the error code and the
 * progress text, points the state and window at the commit's file, shows the error, then puts
 * everything back. ShowMessage drains with waiting first, so earlier files' failures appear before
 * any later message. SetControlText keeps the progress text so it can be restored.
 */
#include "engine/run/RunWindow.h"

#include "engine/run/RunMessages.h"

namespace fr {

RunWindow::RunWindow(ProgramState& state, TextFile& file, WindowOps& window)
    : state_(state), file_(file), window_(window) {}

void RunWindow::reportCommits(bool wait) {
    // Runs until takeCommitResult yields nothing; commits with code 0 are dropped without a
    // message.
    while (const std::optional<FinishedCommit> commit = file_.takeCommitResult(wait))
        if (commit->code != 0)
            showUnderItsFile(*commit);
}

void RunWindow::showUnderItsFile(const FinishedCommit& commit) {
    const std::int32_t fileNo = state_.FileNo;
    const std::int32_t lineNo = state_.LineNo;
    const std::int32_t errorCode = state_.Error.ErrorCode;
    const std::string progress = progress_;
    state_.FileNo = commit.note.fileNo;
    state_.LineNo = commit.note.lastLine;
    // fetch copies the commit's entry into MFQ, which showFileError reports as the current entry.
    state_.FileList.fetch(commit.note.fileNo, state_.Error);
    window_.SetControlText(control::progressText, "Writing: " + state_.FileList.MFQ.nameField());
    window_.Redisplay(control::fileNumber, control::lineNumber);
    // Posted after fetch because a successful fetch clears the error state.
    state_.Error.post(commit.code);
    // Passes the inner window_, not this object, so ShowMessage here does not re-enter
    // reportCommits.
    showFileError(state_, window_, "writing");

    state_.FileNo = fileNo;
    state_.LineNo = lineNo;
    // fetch posts entryNotFound outside 1..count. For FileNo 0, MFQ keeps the commit's entry.
    if (fileNo >= 1 && fileNo <= state_.FileList.count())
        state_.FileList.fetch(fileNo, state_.Error);
    // post rebuilds ErrorText from the saved code; the saved text itself is not kept.
    if (errorCode != 0)
        state_.Error.post(errorCode);
    else
        state_.Error.clear();
    window_.SetControlText(control::progressText, progress);
    window_.Redisplay(control::fileNumber, control::lineNumber);
}

void RunWindow::Redisplay(int first, int last) {
    window_.Redisplay(first, last);
}

void RunWindow::DisableControls(int first, int last) {
    window_.DisableControls(first, last);
}

void RunWindow::EnableControls(int first, int last) {
    window_.EnableControls(first, last);
}

void RunWindow::SelectControl(int control) {
    window_.SelectControl(control);
}

void RunWindow::SetControlText(int control, std::string_view text) {
    // Remembered so showUnderItsFile can restore it after showing a failure.
    if (control == control::progressText)
        progress_ = text;
    window_.SetControlText(control, text);
}

void RunWindow::SetWindowCursor(ImageValue cursor) {
    window_.SetWindowCursor(cursor);
}

void RunWindow::RequestClose() {
    window_.RequestClose();
}

int RunWindow::ShowMessage(std::string_view text, std::string_view caption, ImageValue icon) {
    // Any pending commit failure is shown before this message.
    reportCommits(true);
    return window_.ShowMessage(text, caption, icon);
}

void RunWindow::SoundBeep() {
    window_.SoundBeep();
}

} // namespace fr
