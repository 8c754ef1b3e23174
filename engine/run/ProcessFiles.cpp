#include "engine/run/ProcessFiles.h"

#include "engine/filelist/EntryStatus.h"
#include "engine/run/RewriteFile.h"
#include "engine/run/RunMessages.h"
#include "engine/run/RunWindow.h"
#include "engine/run/ScanAhead.h"
#include "engine/run/ScanFile.h"
#include "engine/textfile/ReadAhead.h"

#include <optional>
#include <string>
#include <string_view>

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

// What the run makes once and uses for every file.
struct RunTools {
    RunWindow window;
    FileScanner scanner;
    std::string progress;
    // Made after the scanner and gone before it: the worker counts with its block scanner.
    std::optional<ScanAhead> ahead;
};

// The file's lines and matches: as counted ahead where the opened file is the content that
// was counted, else read now.
void scanOpenedFile(ProgramState& state, TextFile& file, RunTools& tools,
                    const std::optional<AheadCount>& counted) {
    if (counted && counted->content == ContentIdentity::of(file.openedStatus()))
        tools.scanner.takeCounted(state, tools.window, counted->lines, counted->matches);
    else
        tools.scanner.scan(state, file, tools.window);
}

void processFile(ProgramState& state, TextFile& file, RunTools& tools) {
    RunWindow& window = tools.window;
    window.reportCommits(false);
    state.FileList.fetch(state.FileNo, state.Error);
    state.LineNo = 0;
    // The entry's own directory, so that a mask with a directory part opens the listed file.
    const FileListRecord& entry = state.FileList.MFQ;
    state.TextFileName.assign(entry.DIRECTORY).append(entry.NAME);
    progressText(tools.progress, "Opening: ", entry);
    window.SetControlText(control::progressText, tools.progress);
    window.Redisplay(control::fileNumber, control::lineNumber);

    const std::optional<AheadCount> counted =
        tools.ahead ? tools.ahead->claim(state.FileNo) : std::nullopt;
    file.OPEN(openMode, listedAs(entry), entry.listedInode);
    if (state.Error.ErrorCode != 0) {
        showFileError(state, window, "opening");
        file.CLOSE();
        return;
    }
    describeStatus(state.FileList.MFQ, file.openedStatus());
    scanOpenedFile(state, file, tools, counted);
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

} // namespace

void ProcessFiles(ProgramState& state, TextFile& file, WindowOps& window, RunOptions options) {
    startRun(state, window);
    file.adoptListing(state.FileList.listing());
    ReadAhead readAhead(file.system(), state.FileList, file.readAheadFiles());
    RunTools tools{RunWindow(state, file, window), FileScanner(state), {}, {}};
    if (options.scanAhead && state.ReplaceLen == 0)
        tools.ahead.emplace(file.system(), state.FileList, tools.scanner.blocks());
    for (state.FileNo = 1; state.FileNo <= state.FileCount; ++state.FileNo) {
        readAhead.reached(static_cast<std::size_t>(state.FileNo - 1));
        processFile(state, file, tools);
    }
    // The run ends once every file is durable and every failure shown.
    tools.window.reportCommits(true);
    file.releaseDirectories();
    endRun(state, window);
}

} // namespace fr
