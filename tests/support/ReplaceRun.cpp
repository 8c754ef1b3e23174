/*
 * Runs one replacement for tests: it sets the mask, lists the current folder into the state, sets
 * the search and replace texts, and processes every listed file through a text file that uses the
 * given system calls.
 */
#include "tests/support/ReplaceRun.h"

#include "engine/filelist/BuildFileList.h"
#include "engine/run/ProcessFiles.h"

namespace fr::test {

void runReplace(ProgramState& state, SystemCalls& system, WindowOps& window,
                std::string_view search, std::string_view replace, std::size_t workers,
                std::size_t batch) {
    state.FileMask = "*.txt";
    BuildFileList(state);
    state.SearchText = search;
    state.ReplaceText = replace;
    TextFile file(state.Error, state.TextFileName, system);
    if (workers > 0)
        file.commitInBackground(workers, batch);
    ProcessFiles(state, file, window);
}

} // namespace fr::test
