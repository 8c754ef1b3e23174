// Runs the engine without a window over a directory, for timing.
//
//   fr_bench_run DIR MASK SEARCH REPLACE [i]   list, then run ("" as REPLACE: search only;
//                                              "i": ignore case)
//   fr_bench_run --list DIR MASK              only list; prints the number of entries
//
// FR_BENCH_COMMIT_WORKERS=N commits in N background threads as the program does (8 unless
// set); 0 commits each file in CLOSE, for comparison. FR_BENCH_COMMIT_BATCH=N lets up to N
// commits share one flush (64 unless set; 1: each flushed on its own). FR_BENCH_READ_AHEAD=N
// reads N files ahead (16 unless set; 0: none).
#include "engine/commit/StateFolder.h"
#include "engine/filelist/BuildFileList.h"
#include "engine/run/NullWindow.h"
#include "engine/run/ProcessFiles.h"
#include "engine/state/ProgramState.h"
#include "engine/system/SystemCalls.h"
#include "engine/textfile/TextFile.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace {

bool enterDirectory(const char* dir) {
    if (chdir(dir) == 0)
        return true;
    std::perror(dir);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const fr::StartupConfig config;
    fr::ProgramState state(config);
    if (argc == 4 && std::string_view(argv[1]) == "--list") {
        if (!enterDirectory(argv[2]))
            return 1;
        state.FileMask = argv[3];
        fr::BuildFileList(state);
        std::printf("%d\n", state.FileCount);
        return 0;
    }
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s DIR MASK SEARCH REPLACE [i] | --list DIR MASK\n", argv[0]);
        return 2;
    }
    if (!enterDirectory(argv[1]))
        return 1;
    state.FileMask = argv[2];
    fr::BuildFileList(state);
    state.SearchText = argv[3];
    state.ReplaceText = argv[4];
    state.IgnoreCase = argc == 6 && std::string_view(argv[5]) == "i";
    if (state.FileCount == 0 || state.SearchText.isBlank()) {
        std::fprintf(stderr, "no files or no search text\n");
        return 1;
    }
    fr::NullWindow window;
    // As the program does at start.
    fr::recoverStateFolder(fr::systemCalls());
    fr::TextFile file(state.Error, state.TextFileName);
    const char* workers = std::getenv("FR_BENCH_COMMIT_WORKERS");
    const long workerCount = workers ? std::strtol(workers, nullptr, 10) : -1;
    const char* batch = std::getenv("FR_BENCH_COMMIT_BATCH");
    if (workerCount != 0)
        file.commitInBackground(workerCount > 0 ? static_cast<std::size_t>(workerCount)
                                                : fr::TextFile::defaultCommitWorkers,
                                batch ? std::strtoul(batch, nullptr, 10)
                                      : fr::TextFile::defaultCommitBatch);
    if (const char* ahead = std::getenv("FR_BENCH_READ_AHEAD"))
        file.setReadAheadFiles(static_cast<std::size_t>(std::strtoul(ahead, nullptr, 10)));
    // As the program runs; FR_BENCH_SCAN_AHEAD=0 counts every file in the run's own thread.
    const char* scanAhead = std::getenv("FR_BENCH_SCAN_AHEAD");
    fr::ProcessFiles(state, file, window,
                     {.scanAhead = scanAhead == nullptr || std::string_view(scanAhead) != "0"});
    std::printf("%d matches in %d files\n", state.MatchesFound, state.FilesFound);
    return 0;
}
