#pragma once

#include "engine/run/BlockScan.h"
#include "engine/state/FileList.h"
#include "engine/textfile/UnlockedRead.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fr {

class SystemCalls;

/// The lines and matches counted in one file, and the content they were counted in.
struct AheadCount {
    ContentIdentity content;
    std::int32_t lines = 0;
    std::int32_t matches = 0;
};

/// Counts files of a search-only run ahead of it, in a thread of its own, so that the run
/// only opens such a file at its turn and takes the count where the file it opened is still
/// the content that was counted; the run counts the others itself. A file is counted only where
/// nothing but the block scan is asked for (every line fits and no Ctrl-Z ends the data); others
/// are left to the run. No thread is made on a single core, on a share (its times may be too coarse
/// to tell contents apart) or where the system refuses one: the run then counts every file itself.
class ScanAhead {
public:
    /// `list` and `blocks` stay unchanged and outlive this.
    ScanAhead(SystemCalls& system, const FileList& list, const BlockScanner& blocks);
    /// Stops the worker and waits for it.
    ~ScanAhead();
    ScanAhead(const ScanAhead&) = delete;
    ScanAhead& operator=(const ScanAhead&) = delete;

    /// At file `fileNo`'s turn, before the run opens it: its count, or nothing where the
    /// worker has not counted it (yet). The run never waits for the worker, which from now on
    /// starts no file up to `fileNo`.
    std::optional<AheadCount> claim(std::int32_t fileNo);

    /// Files larger than this are left to the run, which shows its progress through them.
    static constexpr std::int64_t largestCounted = std::int64_t{4} << 20;

private:
    struct Slot {
        std::int32_t fileNo = 0;
        std::optional<AheadCount> count;
    };
    static constexpr std::int32_t slotCount = 64;

    void work();
    bool nextToCount(std::int32_t& fileNo);
    std::optional<AheadCount> count(const FileListRecord& entry);
    bool onShare(const std::string& directory);

    SystemCalls& system_;
    const FileList& list_;
    const BlockScanner& blocks_;
    std::unique_ptr<char[]> buffer_;
    std::array<Slot, slotCount> slots_{};
    std::optional<std::string> checkedDirectory_;
    bool directoryOnShare_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::int32_t claimed_ = 0; ///< the last file the run has taken its turn at
    std::int32_t wakeAt_ = 0;  ///< the file whose claim wakes the waiting worker, 0 for none
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace fr
