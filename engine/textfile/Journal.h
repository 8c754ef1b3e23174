#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace fr {

class SystemCalls;

/// A rollback journal: the former content of a file that is about to be rewritten in place,
/// with a header that names the file and proves the journal whole.
///
/// Layout: the magic "frjournl", a format version, the length of the file's path, the
/// file's device, inode, former size and modification time, a checksum of the former
/// content, the path, a checksum of everything before it; then the former content. A crash
/// while the journal is written leaves one whose checksums do not hold: the file was not
/// touched yet, and the journal is only removed. A journal whose checksums hold is "hot":
/// its file may hold part of the new content, and the former content is written back.
namespace journal {

/// The journal of entry `name` beside it in its directory: ".NAME.fr-journal".
std::string besideName(std::string_view name);
/// The journal of a file in the state folder, named by its device and inode.
std::string stateFolderName(dev_t device, ino_t inode);
/// True for a name that besideName or stateFolderName gives.
bool isJournalName(std::string_view name);

/// Writes the journal of `file` (open, with status `former`, resolved path `path`) to the
/// open, empty `journal` and flushes it to disk. 0 or an error code.
std::int32_t write(SystemCalls& system, int journal, int file, const struct stat& former,
                   const std::string& path);

/// What recover() did.
enum class Outcome {
    RolledBack, ///< the former content is back and the journal is gone
    Discarded,  ///< the journal was incomplete; it is gone, the file was never touched
    Kept,       ///< left alone: in use, not this file's, or its file cannot be reached
    Failed,     ///< it may be hot but could not be read or played back; it stays
};

/// Recovers the journal `name` in directory `dirFd`. `file` is the open file the journal may
/// belong to (held with a lock), or -1 to open the file by the path the journal records.
Outcome recover(SystemCalls& system, int dirFd, const std::string& name, int file);

} // namespace journal
} // namespace fr
