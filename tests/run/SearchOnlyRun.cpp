/*
 * Shared pieces for search-only tests: a table of line-format cases, a reference count made by
 * storing every line with NEXT and scanning it, and fixture runs that write files into the
 * temporary directory, run ProcessFiles through a RecordingWindow, and read the outcome back from
 * the recorded calls. run and runAhead differ in the files they write, the file mask and the
 * TextFile they pass; both end in runListed.
 */
#include "tests/run/SearchOnlyRun.h"

#include "engine/filelist/BuildFileList.h"
#include "engine/run/LineScan.h"
#include "engine/run/ProcessFiles.h"
#include "engine/system/SystemCalls.h"
#include "tests/run/RecordingWindow.h"

#include <map>

namespace fr::test {

const std::vector<SearchOnlyCase>& searchOnlyCases() {
    static const std::string x250(250, 'x');
    static const std::vector<SearchOnlyCase> cases = {
        {"key at line ends", "needle\r\nxx NEEDLE\r\nneedle", "needle", {3, 3, false}},
        {"tab makes a match across spaces", "a\tb\r\na b\r\n", " b", {2, 2, false}},
        {"tab before the key", "\tneedle\r\n", "needle", {1, 1, false}},
        {"tabs past column 256",
         std::string(32, '\t') + "needle\r\nneedle\r\n",
         "needle",
         {0, 1, true}},
        {"256 bytes end in the key", x250 + "needle\r\nneedle\r\n", "needle", {2, 2, false}},
        {"257 bytes rejected",
         "needle\r\n" + x250 + "xneedle\r\nneedle\r\n",
         "needle",
         {1, 2, true}},
        {"last line of 257 bytes rejected",
         "needle\r\n" + x250 + "xneedle",
         "needle",
         {1, 2, true}},
        {"Ctrl-Z ends a line", "need\x1Aneedle\r\nle\r\n", "needle", {1, 3, false}},
        {"Ctrl-Z starts the end", "needle\r\n\x1Aneedle\r\n", "needle", {1, 1, false}},
        {"lone CR is a byte", "nee\rdle\rneedle\r", "needle", {1, 1, false}},
        {"LF alone", "needle\nneedle\n\r\n", "needle", {2, 1, false}},
        {"folded upper half", "\xE4x \xC4X\r\n\xE4\r\n", "\xE4x", {2, 2, false}},
        {"trailing spaces", "needle   \r\n   \r\n", "needle", {1, 2, false}},
        {"empty file", "", "needle", {0, 0, false}},
    };
    return cases;
}

ScanOutcome storedPathOutcome(const std::string& name, std::string_view key,
                              const CaseTable* table) {
    std::map<std::int32_t, std::string> noTexts;
    // The empty text map means no message texts are looked up.
    ErrorState error(noTexts);
    TextFile file(error, name);
    file.OPEN(0x22);
    const LineScanner scanner(key, "", true, table);
    ScanOutcome outcome;
    file.SET();
    // Reads until NEXT sets ErrorCode, which also ends the loop at the end of the file.
    for (file.NEXT(); error.ErrorCode == 0; file.NEXT()) {
        ++outcome.lines;
        // The rejected line is counted before stopping, matching runs that show its line number,
        // as in the 257-byte case {1, 2, true}.
        if (file.lineTooLong() || file.lineCutByTabs()) {
            outcome.rejected = true;
            break;
        }
        // Copied into a 256-byte record, as storing the line does, before scanning.
        FixedText<256> record = file.ASC.REGEL;
        outcome.matches += scanner.scan(record).matches;
    }
    file.CLOSE();
    return outcome;
}

ScanOutcome SearchOnlyRun::run(const std::string& content, const std::string& search,
                               bool ignoreCase, std::size_t windowBytes, std::string& record) {
    dir.create("f.txt", content);
    state.FileMask = "f.txt";
    // windowBytes sets the read window, so one content can be run through windows of different
    // sizes.
    TextFile file(state.Error, state.TextFileName, systemCalls(), windowBytes);
    return runListed(search, ignoreCase, file, {}, record);
}

ScanOutcome SearchOnlyRun::runAhead(const std::string& content, const std::string& search,
                                    SystemCalls& system, std::string& record) {
    // The worker leaves the run's next four files to it, so that it reaches f.txt while the
    // run is at a.txt.
    for (const char* before : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
        dir.create(before, "");
    dir.create("f.txt", content);
    dir.create("g.txt", "");
    state.FileMask = "*.txt";
    TextFile file(state.Error, state.TextFileName, system);
    return runListed(search, true, file, {.scanAhead = true}, record);
}

ScanOutcome SearchOnlyRun::runListed(const std::string& search, bool ignoreCase, TextFile& file,
                                     RunOptions options, std::string& record) {
    // The file list comes from FileMask in the current directory and must be built before
    // ProcessFiles.
    BuildFileList(state);
    state.SearchText = search;
    state.ReplaceText = "";
    state.IgnoreCase = ignoreCase ? 1 : 0;
    // The counters are reset because a test may run more than once on the same fixture state.
    state.MatchesFound = 0;
    state.FilesFound = 0;
    // Redisplay lines are kept and show state values, which the outcome is read from.
    RecordingWindow window({true, &state});
    ProcessFiles(state, file, window, options);
    record = window.record();
    ScanOutcome outcome;
    outcome.matches = state.MatchesFound;
    const std::string lineShown = "Redisplay 17 [LineNo ";
    // Keeps the last line number shown, or 0 if none is; stoi stops at the closing bracket.
    for (auto at = record.find(lineShown); at != std::string::npos;
         at = record.find(lineShown, at + 1))
        outcome.lines = std::stoi(record.substr(at + lineShown.size()));
    // Rejection is detected only through the text of the line-length message.
    outcome.rejected = record.find("exceeds 256. Can not process this file") != std::string::npos;
    return outcome;
}

} // namespace fr::test
