#pragma once

#include "engine/run/WindowOps.h"
#include "engine/state/ProgramState.h"
#include "engine/system/SystemCalls.h"
#include "engine/textfile/TextFile.h"

#include <cstddef>
#include <string_view>

namespace fr::test {

/// Lists "*.txt" in the current folder and runs the replacement of `search` by `replace`
/// over it through `system`, the commits in `workers` background threads (0: in CLOSE), up
/// to `batch` of them sharing one flush where the file system allows.
void runReplace(ProgramState& state, SystemCalls& system, WindowOps& window,
                std::string_view search, std::string_view replace, std::size_t workers,
                std::size_t batch = TextFile::defaultCommitBatch);

} // namespace fr::test
