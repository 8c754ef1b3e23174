#pragma once

#include <string_view>
#include <sys/stat.h>

namespace fr {

class SystemCalls;

/// What fr must know of the file system that holds an open file, where shares behave unlike
/// a local disk.
struct FileSystemKind {
    /// Byte-range locks stay on this machine and keep out no other client: a FUSE share such
    /// as sshfs, or NFS mounted with local locks.
    bool locksStayLocal = false;
    /// Renaming over a file that this machine holds open first moves it aside (FUSE), so the
    /// name is missing for a moment, or for good when the share goes away in between.
    bool hidesOpenFileOnRename = false;
    /// A local file system (ext4, XFS, Btrfs, or tmpfs, which keeps nothing anyway) whose
    /// syncfs makes every file written to it as durable as an fsync of each would: commits
    /// here may share one flush of the file system.
    bool flushedWholeBySyncfs = false;
};

/// The kind of the file system of the open file `fd` with status `status`. A local disk's
/// when the system cannot tell.
FileSystemKind fileSystemOf(SystemCalls& system, int fd, const struct stat& status);

/// True when the super options of the mount of device `device` in `mountInfo` (as
/// /proc/self/mountinfo gives it) keep NFS locks local.
bool nfsLocksStayLocal(std::string_view mountInfo, dev_t device);

} // namespace fr
