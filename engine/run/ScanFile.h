#pragma once

#include "engine/run/WindowOps.h"
#include "engine/state/ProgramState.h"
#include "engine/textfile/TextFile.h"

namespace fr {

/// Reads every line of the open `file` into LineBuffer, replacing and counting the matches
/// of SearchKey; a search-only run (ReplaceLen 0) only counts them and keeps no lines, and
/// moves LineNo and MatchesFound on once for all the lines that the read window holds.
/// FileMatched is set when something matched and the file may be rewritten from LineBuffer.
/// A line that does not fit the 256-character field (in the file, after tab expansion or after
/// replacement), a read error, or lines that cannot all be held in memory (8, their storage
/// released) is reported and leaves FileMatched cleared.
void ScanFile(ProgramState& state, TextFile& file, WindowOps& window);

} // namespace fr
