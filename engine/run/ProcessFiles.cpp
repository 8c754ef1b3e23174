#include "engine/run/ProcessFiles.h"

#include "engine/filelist/EntryStatus.h"
#include "engine/run/RewriteFile.h"
#include "engine/run/RunMessages.h"
#include "engine/run/RunWindow.h"
#include "engine/run/ScanFile.h"
#include "engine/textfile/ReadAhead.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace fr {

namespace {

constexpr std::string_view searchOnlyNotice = "-= Searching only : No replace =-";
// Reading and writing; other programs may only read.
constexpr std::uint8_t openMode = 0x22;

void startRun(ProgramState& state, WindowOps& window) {
    window.DisableControls(control::okButton, control::cancelButton);
    window.SetWindowCursor(busyCursor);
    state.SearchKey = state.SearchText;
    if (state.IgnoreCase)
        state.config.caseTable.upperCaseInPlace(state.SearchKey.data(), state.SearchKey.width);
    state.SearchLen = static_cast<std::int16_t>(state.SearchKey.clippedLength());
    state.ReplaceLen = static_cast<std::int16_t>(state.ReplaceText.clippedLength());
    if (state.ReplaceLen == 0) {
        state.ReplaceText = searchOnlyNotice;
        window.Redisplay(control::replaceEntry);
    }
}

void endRun(ProgramState& state, WindowOps& window) {
    window.SetWindowCursor(standardCursor);
    state.FileNo = 0;
    window.SetControlText(control::progressText, "");
    state.LineNo = 0;
    window.Redisplay(control::fileNumber, control::lineNumber);
    if (state.ReplaceLen == 0) {
        state.ReplaceText.clear();
        window.Redisplay(control::replaceEntry);
    }
    window.EnableControls(control::okButton, control::cancelButton);
}

TextFile::ListedAs listedAs(const FileListRecord& entry) {
    return entry.isLink ? TextFile::ListedAs::Link : TextFile::ListedAs::File;
}

void processFile(ProgramState& state, TextFile& file, RunWindow& window) {
    window.reportCommits(false);
    state.FileList.fetch(state.FileNo, state.Error);
    state.LineNo = 0;
    // The entry's own directory, so that a mask with a directory part opens the listed file.
    state.TextFileName = state.FileList.MFQ.path();
    window.SetControlText(control::progressText, "Opening: " + state.FileList.MFQ.nameField());
    window.Redisplay(control::fileNumber, control::lineNumber);

    file.OPEN(openMode, listedAs(state.FileList.MFQ));
    if (state.Error.ErrorCode != 0) {
        showFileError(state, window, "opening");
        file.CLOSE();
        return;
    }
    describeStatus(state.FileList.MFQ, file.openedStatus());
    ScanFile(state, file, window);
    RewriteOutcome rewrite = RewriteOutcome::NothingToWrite;
    if (state.FileMatched) {
        ++state.FilesFound;
        window.Redisplay(control::filesFound);
        rewrite = RewriteFile(state, file, window);
    }
    const CloseOutcome closed = file.CLOSE({state.FileNo, state.LineNo});
    // Closing commits the written lines, so its failure is one of writing.
    if (rewrite == RewriteOutcome::Written && closed.kind == CloseOutcome::Kind::Failed)
        showFileError(state, window, "writing");
}

// The listed files in run order; links are left to be read when the run opens them.
std::vector<std::string> pathsToReadAhead(const FileList& list) {
    std::vector<std::string> paths(static_cast<std::size_t>(list.count()));
    for (std::int32_t n = 1; n <= list.count(); ++n)
        if (!list.at(n).isLink)
            paths[static_cast<std::size_t>(n - 1)] = list.at(n).path();
    return paths;
}

} // namespace

void ProcessFiles(ProgramState& state, TextFile& file, WindowOps& window) {
    startRun(state, window);
    ReadAhead readAhead(file.system(), pathsToReadAhead(state.FileList), file.readAheadFiles());
    RunWindow run(state, file, window);
    for (state.FileNo = 1; state.FileNo <= state.FileCount; ++state.FileNo) {
        readAhead.reached(static_cast<std::size_t>(state.FileNo - 1));
        processFile(state, file, run);
    }
    // The run ends once every file is durable and every failure shown.
    run.reportCommits(true);
    file.releaseDirectories();
    endRun(state, window);
}

} // namespace fr
