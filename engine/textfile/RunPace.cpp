#include "engine/textfile/RunPace.h"

namespace fr {

bool RunPace::slowAfter(std::size_t reached, Clock::time_point now) {
    using std::chrono::microseconds;
    const auto elapsed = std::chrono::duration_cast<microseconds>(now - lastTime_).count();
    // Too short a look tells nothing.
    if (elapsed < 1000)
        return slowLooks_ >= slowLooksNeeded;
    const auto files = static_cast<long long>(reached - lastReached_);
    lastReached_ = reached;
    lastTime_ = now;
    // A look in which the run passed no file saw a stall; the next look starts after it.
    if (files == 0)
        return slowLooks_ >= slowLooksNeeded;
    const bool slow = files * 1000 < static_cast<long long>(quickFilesPerMillisecond) * elapsed;
    slowLooks_ = slow ? slowLooks_ + 1 : 0;
    return slowLooks_ >= slowLooksNeeded;
}

} // namespace fr
