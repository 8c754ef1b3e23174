#pragma once

#include "engine/run/WindowOps.h"
#include "engine/state/ProgramState.h"
#include "engine/textfile/TextFile.h"

namespace fr {

/// How a run may spread its work; what it shows and does is the same either way.
struct RunOptions {
    /// A search-only run counts the files ahead of the one it is at in a second thread.
    bool scanAhead = false;
};

/// The run: opens every entry of FileList in turn through `file` (which reads its name from
/// TextFileName), scans it, counts it when something matched, rewrites it unless the run is
/// search-only (ReplaceText empty), and closes it. Failures are shown as messages and the
/// run goes on. A commit that `file` finishes in the background is reported when the run
/// takes its next step, in file order; the run returns once every commit has finished.
/// MatchesFound and FilesFound are added to, not reset.
/// Precondition: FileCount is not 0 and SearchText is not empty.
void ProcessFiles(ProgramState& state, TextFile& file, WindowOps& window, RunOptions options = {});

} // namespace fr
