#include "engine/run/ScanFile.h"

#include "engine/run/RunMessages.h"
#include "engine/state/ErrorCodes.h"

#include <string>

namespace fr {

namespace {

// Over-long in the file, or cut because its tabs carried it past the field.
bool lineDoesNotFit(const TextFile& file) {
    return file.lineTooLong() || file.lineCutByTabs();
}

LineScanner lineScanner(const ProgramState& state) {
    return LineScanner(state.SearchKey.view().substr(0, static_cast<std::size_t>(state.SearchLen)),
                       state.ReplaceText.clipped(), state.ReplaceLen == 0,
                       state.IgnoreCase ? &state.config.caseTable : nullptr);
}

void rejectFile(ProgramState& state, WindowOps& window, const std::string& text) {
    window.ShowMessage(text, messageCaption, stopIcon);
    state.FileMatched = 0;
}

// The file's lines cannot all be held: their storage goes, so that the next file has room.
void rejectForMemory(ProgramState& state, WindowOps& window) {
    state.LineBuffer.release();
    state.Error.post(errorcode::insufficientMemory);
    rejectFile(state, window, fileErrorMessage("reading", state.FileList.MFQ, state.Error));
}

void addMatches(ProgramState& state, WindowOps& window, std::int32_t matches) {
    if (matches == 0)
        return;
    state.FileMatched = 1;
    state.MatchesFound += matches;
    window.Redisplay(control::matchesFound);
}

} // namespace

FileScanner::FileScanner(const ProgramState& state)
    : lines_(lineScanner(state)), blocks_(lines_.finder()) {}

// Counts the lines that the read window holds from the next line on, up to the first that
// NEXT must read; the window shows the line number and the matches once for all of them.
void FileScanner::countHeldLines(ProgramState& state, TextFile& file, WindowOps& window) const {
    BlockCount block{};
    file.takeHeldLines([&](std::string_view held, bool isLast) {
        block = blocks_.count(held, isLast);
        return block.lines > 0 ? HeldLines{block.taken, block.lastLineBytes} : HeldLines{};
    });
    if (block.lines == 0)
        return;
    state.LineNo += block.lines;
    window.Redisplay(control::lineNumber);
    addMatches(state, window, block.matches);
}

void FileScanner::startFile(ProgramState& state, WindowOps& window) {
    progressText(progress_, "Reading: ", state.FileList.MFQ);
    window.SetControlText(control::progressText, progress_);
    window.Redisplay(control::progressText);
    state.LineBuffer.removeAll();
    state.FileMatched = 0;
}

void FileScanner::takeCounted(ProgramState& state, WindowOps& window, std::int32_t lines,
                              std::int32_t matches) {
    startFile(state, window);
    if (lines == 0)
        return;
    state.LineNo += lines;
    window.Redisplay(control::lineNumber);
    addMatches(state, window, matches);
}

void FileScanner::scan(ProgramState& state, TextFile& file, WindowOps& window) {
    const FileListRecord& entry = state.FileList.MFQ;
    startFile(state, window);

    LineRecord& buffered = state.LineBuffer.BUF;
    const bool searchOnly = state.ReplaceLen == 0;
    // The file's size (BYTES before the first line) bounds its lines without tabs; the
    // buffer caps the reservation itself.
    if (!searchOnly)
        state.LineBuffer.reserve(static_cast<std::size_t>(file.BYTES()));
    file.SET();
    for (;;) {
        // Nothing is written back in a search-only run, so the lines that read back unchanged
        // but for their tabs are counted where they lie, a block at a time, and never stored.
        if (searchOnly)
            countHeldLines(state, file, window);
        file.NEXT();
        if (state.Error.ErrorCode == errorcode::notAvailable)
            return;
        if (state.Error.ErrorCode != 0)
            return rejectFile(state, window, fileErrorMessage("reading", entry, state.Error));
        ++state.LineNo;
        window.Redisplay(control::lineNumber);
        if (lineDoesNotFit(file))
            return rejectFile(state, window, lineLengthMessage(entry));

        buffered.REGEL = file.ASC.REGEL;
        const LineScanResult scanned = lines_.scan(buffered.REGEL);
        if (scanned.overflow)
            return rejectFile(state, window, lineLengthMessage(entry));
        addMatches(state, window, scanned.matches);
        if (!searchOnly && !state.LineBuffer.add())
            return rejectForMemory(state, window);
    }
}

} // namespace fr
