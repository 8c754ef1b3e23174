#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace fr {

class SystemCalls;

/// What tells one content of a file from another: the file itself, its size and the times of
/// its last change. A write by any program changes the change time.
struct ContentIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec changed {};
    struct timespec modified {};

    static ContentIdentity of(const struct stat& status);
    friend bool operator==(const ContentIdentity& a, const ContentIdentity& b);
};

/// Takes whole lines from the start of `held`, which ends the file when `isLast`; returns the
/// bytes it took.
using LinesTaker = std::function<std::size_t(std::string_view held, bool isLast)>;

/// Reads the regular file `name` from its start to its end without locking it, never through
/// a symbolic link and without blocking on a special file, a buffer's worth at a time,
/// handing `take` the bytes from the next untaken line on. The content's identity as it was
/// opened when `take` took every byte and no other program held the file for writing once it
/// was read; nothing when the file is larger than `maxBytes` or cannot be read so, or when
/// `take` leaves bytes it cannot take.
std::optional<ContentIdentity> readUnlocked(SystemCalls& system, const std::string& name,
                                            std::int64_t maxBytes, std::span<char> buffer,
                                            const LinesTaker& take);

} // namespace fr
