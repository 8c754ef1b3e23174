#include "engine/run/RewriteFile.h"

#include "engine/run/RunMessages.h"

namespace fr {

namespace {

RewriteOutcome reportFailure(ProgramState& state, WindowOps& window, std::string_view action) {
    showFileError(state, window, action);
    return RewriteOutcome::Reported;
}

} // namespace

RewriteOutcome RewriteFile(ProgramState& state, TextFile& file, WindowOps& window) {
    if (state.ReplaceLen == 0)
        return RewriteOutcome::NothingToWrite;
    window.SetControlText(control::progressText, "Writing: " + state.FileList.MFQ.nameField());
    state.LineNo = 0;
    window.Redisplay(control::progressText, control::lineNumber);
    state.BufCount = state.LineBuffer.count();

    file.EMPTY();
    if (state.Error.ErrorCode != 0)
        return reportFailure(state, window, "emptying");
    for (state.LineNo = 1; state.LineNo <= state.BufCount; ++state.LineNo) {
        state.LineBuffer.fetch(state.LineNo, state.Error);
        window.Redisplay(control::lineNumber);
        file.ASC.REGEL = state.LineBuffer.BUF.REGEL;
        file.ADD();
        // Further lines would only make a file that lacks this one; it is not committed.
        if (state.Error.ErrorCode != 0)
            return reportFailure(state, window, "writing");
    }
    // A failure at CLOSE shows the last line written, not one past it.
    state.LineNo = state.BufCount;
    return RewriteOutcome::Written;
}

} // namespace fr
