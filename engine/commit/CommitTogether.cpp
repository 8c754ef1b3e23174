#include "engine/commit/CommitTogether.h"

#include "engine/system/SystemCalls.h"

#include <map>

namespace fr {
namespace {

// Takes one step of every commit that has not failed yet.
template <typename Step>
void stepEach(const std::vector<std::unique_ptr<CommitStrategy>>& rewrites,
              std::vector<RewriteFailure>& failures, Step step) {
    for (std::size_t i = 0; i < rewrites.size(); ++i)
        if (failures[i] == RewriteFailure::None)
            failures[i] = step(*rewrites[i]);
}

} // namespace

BatchOutcome commitTogether(SystemCalls& system,
                            const std::vector<std::unique_ptr<CommitStrategy>>& rewrites) {
    BatchOutcome outcome{std::vector<RewriteFailure>(rewrites.size(), RewriteFailure::None)};
    stepEach(rewrites, outcome.failures, [](CommitStrategy& commit) { return commit.writeOut(); });
    // The first commit's descriptor in each file system was opened before the later commits'
    // temporary files were made, so its flush reports a write-back error of any of them.
    std::map<dev_t, bool> flushed;
    for (std::size_t i = 0; i < rewrites.size(); ++i) {
        const std::optional<FlushableFileSystem> fileSystem = rewrites[i]->sharedFlush();
        if (outcome.failures[i] != RewriteFailure::None || !fileSystem ||
            flushed.contains(fileSystem->device))
            continue;
        const bool done = system.syncfs(fileSystem->fd) == 0;
        flushed[fileSystem->device] = done;
        outcome.flushFailed = outcome.flushFailed || !done;
    }
    stepEach(rewrites, outcome.failures, [&flushed](CommitStrategy& commit) {
        const std::optional<FlushableFileSystem> fileSystem = commit.sharedFlush();
        return commit.putInPlace(fileSystem && flushed[fileSystem->device]);
    });
    stepEach(rewrites, outcome.failures,
             [](CommitStrategy& commit) { return commit.makeDurable(); });
    return outcome;
}

} // namespace fr
