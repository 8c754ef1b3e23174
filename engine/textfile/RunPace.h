#pragma once

#include <chrono>
#include <cstddef>

namespace fr {

/// Tells from how fast a run moves from file to file whether it waits for the disk: a run
/// that takes its files from memory goes through several in a millisecond, one that reads
/// them from the disk through a few at most. A run that stays at one file for a while (a
/// large file, a folder listed, the machine busy elsewhere) has stalled once, which says
/// nothing of the disk: only files passed slowly do.
class RunPace {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t quickFilesPerMillisecond = 4;
    /// Slow looks that, with none quick between them, make the run slow, so that the look
    /// in which a stall ends does not.
    static constexpr int slowLooksNeeded = 2;

    explicit RunPace(Clock::time_point start) : lastTime_(start) {}

    /// Looks at the run, now at file `reached`, and tells whether it has been slow.
    bool slowAfter(std::size_t reached, Clock::time_point now);

private:
    std::size_t lastReached_ = 0;
    Clock::time_point lastTime_;
    int slowLooks_ = 0;
};

} // namespace fr
