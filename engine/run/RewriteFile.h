#pragma once

#include "engine/run/WindowOps.h"
#include "engine/state/ProgramState.h"
#include "engine/textfile/TextFile.h"

namespace fr {

/// What RewriteFile did with the open file.
enum class RewriteOutcome {
    NothingToWrite, ///< a search-only run: the file is left as it is
    Written,        ///< every line is written; closing the file commits them
    Reported,       ///< a failure was shown and the file keeps its former content
};

/// Writes LineBuffer back over the open `file` (EMPTY, then one ADD per line). The first
/// failure is reported and ends the rewrite, so the file keeps its former content when it
/// is closed.
RewriteOutcome RewriteFile(ProgramState& state, TextFile& file, WindowOps& window);

} // namespace fr
