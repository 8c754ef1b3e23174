#pragma once

#include "engine/system/Directory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace fr {

class SystemCalls;

/// A lock file beside a file on a share whose byte-range locks keep no other client out:
/// ".NAME.fr-lock", made atomically on the server, holding the host, the process and the
/// time. Another station's fr that finds it reports "Access Denied", as a lock on a local
/// disk makes it; a lock file left by a process that is gone, on this host, or older than
/// `staleSeconds` anywhere, is removed. The lock goes when the object does.
class ShareLock {
public:
    static constexpr std::int64_t staleSeconds = 10 * 60;

    /// Takes the lock of the entry `name` of `directory`: 0, 5 when another holds it, or the
    /// code of the failure that kept the lock file from being made.
    static std::int32_t take(SystemCalls& system, std::shared_ptr<const Directory> directory,
                             const std::string& name, std::unique_ptr<ShareLock>& taken);
    ~ShareLock();
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;

    /// The lock file's name for the entry `name`.
    static std::string nameFor(const std::string& name);

private:
    ShareLock(SystemCalls& system, std::shared_ptr<const Directory> directory, std::string name);

    SystemCalls& system_;
    std::shared_ptr<const Directory> directory_;
    std::string name_;
};

} // namespace fr
