#pragma once

#include "engine/commit/CommitStrategy.h"

#include <memory>
#include <vector>

namespace fr {

class SystemCalls;

/// What came of committing a batch together.
struct BatchOutcome {
    /// Each commit's failure, in the batch's order.
    std::vector<RewriteFailure> failures;
    /// A file system's flush failed: its commits were flushed each on its own, and a
    /// write-back error it reported may also hurt content written for later commits.
    bool flushFailed = false;
};

/// Commits `rewrites`, each with a sharedFlush() and in the order their temporary files were
/// made, sharing one syncfs of each file system they lie in: every one is written out before
/// the flush and renamed after it, and each directory is flushed once for all its renames.
BatchOutcome commitTogether(SystemCalls& system,
                            const std::vector<std::unique_ptr<CommitStrategy>>& rewrites);

} // namespace fr
