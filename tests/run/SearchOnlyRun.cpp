#include "tests/run/SearchOnlyRun.h"

#include "engine/filelist/BuildFileList.h"
#include "engine/run/LineScan.h"
#include "engine/run/ProcessFiles.h"
#include "engine/system/SystemCalls.h"
#include "tests/run/RecordingWindow.h"

#include <map>

namespace fr::test {

ScanOutcome storedPathOutcome(const std::string& name, std::string_view key,
                              const CaseTable* table) {
    std::map<std::int32_t, std::string> noTexts;
    ErrorState error(noTexts);
    TextFile file(error, name);
    file.OPEN(0x22);
    const LineScanner scanner(key, "", true, table);
    ScanOutcome outcome;
    file.SET();
    for (file.NEXT(); error.ErrorCode == 0; file.NEXT()) {
        ++outcome.lines;
        if (file.lineTooLong() || file.lineCutByTabs()) {
            outcome.rejected = true;
            break;
        }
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
    BuildFileList(state);
    state.SearchText = search;
    state.ReplaceText = "";
    state.IgnoreCase = ignoreCase ? 1 : 0;
    state.MatchesFound = 0;
    state.FilesFound = 0;
    RecordingWindow window({true, &state});
    TextFile file(state.Error, state.TextFileName, systemCalls(), windowBytes);
    ProcessFiles(state, file, window);
    record = window.record();
    ScanOutcome outcome;
    outcome.matches = state.MatchesFound;
    const std::string lineShown = "Redisplay 17 [LineNo ";
    for (auto at = record.find(lineShown); at != std::string::npos;
         at = record.find(lineShown, at + 1))
        outcome.lines = std::stoi(record.substr(at + lineShown.size()));
    outcome.rejected = record.find("exceeds 256. Can not process this file") != std::string::npos;
    return outcome;
}

} // namespace fr::test
