#pragma once

#include <string>
#include <sys/stat.h>

namespace fr {

class SystemCalls;

/// Recovery from a rollback journal (its layout: JournalFormat.h; its writing:
/// JournalCommit). A journal whose header proves itself is "hot": its file may hold part of
/// the new content, and the former content is written back.
///
/// Only what this user's fr wrote is trusted: a regular file with one link, owned by the
/// effective user, that no one else may read or write, of exactly the size its header
/// gives, without holes. Anything else under a journal's name is left alone and never keeps
/// the file from being read or rewritten.
namespace journal {

/// What recover() did.
enum class Outcome {
    RolledBack, ///< the former content is back and the journal is gone
    Discarded,  ///< the journal was cut short before the file was touched; it is gone
    Kept,       ///< left alone: none there, not this user's, in use, or not this file's
    Failed,     ///< it may be needed but cannot be played back, or the file changed in a way
                ///< a crash cannot explain: both stay, and the file is not to be touched
};

/// True for the status of a file that only this user's fr can have written as a journal.
bool writtenByThisUser(const struct stat& status);

/// Recovers the journal `name` in directory `dirFd`. `file` is the open file the journal may
/// belong to (held with a lock), or -1 to open the file by the path the journal records.
/// Every play-back goes through here, called from three places: recoverJournalsOf when a
/// file is opened for a rewrite, recoverStateFolder at start, and JournalCommit when its
/// overwrite failed and the file must have its former content back at once.
Outcome recover(SystemCalls& system, int dirFd, const std::string& name, int file);

/// Where the journals of one open file may lie.
struct JournalPlaces {
    int folder = -1;           ///< the file's folder, -1 when unknown
    const std::string* beside; ///< the journal's name there, nullptr when none is listed
    int stateFolder = -1;      ///< the state folder, -1 when there is none to trust
    ino_t inode = 0;           ///< the file's inode, which names its journal there
};

/// Recovers the journals of the open, locked `file`, beside it and in the state folder:
/// Failed when one may be hot but stays, else RolledBack when one was played back, else Kept.
Outcome recoverJournalsOf(SystemCalls& system, const JournalPlaces& places, int file);

} // namespace journal
} // namespace fr
