#pragma once

#include "engine/run/BlockScan.h"
#include "engine/run/LineScan.h"
#include "engine/run/WindowOps.h"
#include "engine/state/ProgramState.h"
#include "engine/textfile/TextFile.h"

#include <string>

namespace fr {

/// Scans the files of one run; what it searches for is read from the state once, when it is
/// made, so that no file pays for building the key finder and its tables.
class FileScanner {
public:
    /// `state` as the run has set it up: SearchKey, SearchLen, ReplaceText, ReplaceLen and
    /// IgnoreCase final, the state outliving the scanner.
    explicit FileScanner(const ProgramState& state);
    FileScanner(const FileScanner&) = delete;
    FileScanner& operator=(const FileScanner&) = delete;

    /// Reads every line of the open `file` into LineBuffer, replacing and counting the
    /// matches of SearchKey; a search-only run (ReplaceLen 0) only counts them and keeps no
    /// lines, and moves LineNo and MatchesFound on once for all the lines that the read
    /// window holds. FileMatched is set when something matched and the file may be rewritten
    /// from LineBuffer. A line that does not fit the 256-character field (in the file, after
    /// tab expansion or after replacement), a read error, or lines that cannot all be held
    /// in memory (8, their storage released) is reported and leaves FileMatched cleared.
    void scan(ProgramState& state, TextFile& file, WindowOps& window);
    /// Shows and adds, as `scan` would, the `lines` and `matches` that were counted in the
    /// open file's content before it was opened, reading nothing.
    void takeCounted(ProgramState& state, WindowOps& window, std::int32_t lines,
                     std::int32_t matches);

    const BlockScanner& blocks() const { return blocks_; }

private:
    void startFile(ProgramState& state, WindowOps& window);
    void countHeldLines(ProgramState& state, TextFile& file, WindowOps& window) const;

    const LineScanner lines_;
    const BlockScanner blocks_;
    std::string progress_; ///< kept from file to file, so that its storage is made once
};

} // namespace fr
