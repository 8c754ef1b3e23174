#pragma once

#include <cstdint>

namespace fr {

/// How a rewrite failed, as the commit strategies tell it: what the file holds afterwards
/// decides what the user is told.
enum class RewriteFailure {
    None,
    NotWritten,       ///< the new content could not be prepared, written or put in place; the
                      ///< file keeps its former content
    OutOfMemory,      ///< the new content could not be held in memory; nothing was written
    ChangedMeanwhile, ///< another program changed the file since it was read; its content stays
    NotDurable,       ///< the new content is in place, but a last flush failed
    Torn,             ///< an overwrite in place failed and could not be undone: the file may
                      ///< hold a mix, and its journal stays to be played back
    NameLost,         ///< the rename failed and the name no longer holds the file; the new
                      ///< content stays in the temporary file beside it
};

/// The error code the user sees for a failed rewrite: 5 "Access Denied" when the former
/// content is kept, 8 when the new content did not fit in memory, 89 when another program
/// changed the file, 90 "File System Error" when the file holds new content (or a mix
/// that its journal will undo), 2 "File Not Found" when the name was lost.
std::int32_t userCodeOf(RewriteFailure failure);

} // namespace fr
