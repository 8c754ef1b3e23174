#pragma once

#include <cstdint>
#include <ctime>
#include <sys/stat.h>

namespace fr {

/// Now, in seconds of the clock that the system stamps file times with.
inline std::int64_t fileClockSeconds() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec;
}

/// True when `file` changed at or after `since` (seconds of the file clock), with a margin for
/// shares whose clocks run apart from this machine's.
inline bool changedSince(const struct stat& file, std::int64_t since) {
    constexpr std::int64_t clockMargin = 60;
    return file.st_ctim.tv_sec >= since - clockMargin;
}

} // namespace fr
