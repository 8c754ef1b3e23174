#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace fr {

class SystemCalls;

/// The layout of a rollback journal: a header that names the file and proves itself, then
/// the file's former content, then, for a large rewrite, the new content that did not fit
/// in memory.
///
/// The header: the magic "frjournl", a format version, the length of the file's path, the
/// file's device, inode, former size and modification time, a checksum of the former
/// content; from version 2 on the new content's size and how much of it the journal holds,
/// the file's birth time and handle; then the path and a checksum of everything before it.
/// Version 1 journals, which lack the second part, are still read.
namespace journal {

/// The journal of entry `name` beside it in its directory: ".NAME.fr-journal".
std::string besideName(std::string_view name);
/// The journal of a file in the state folder, named by its inode, which a remount or a new
/// device number leaves as it is.
std::string stateFolderName(ino_t inode);
/// True for a name that besideName or stateFolderName gives.
bool isJournalName(std::string_view name);

/// The header's first part, as it lies at the start of every journal.
struct BaseHeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t pathBytes;
    std::uint64_t device;
    std::uint64_t inode;
    std::uint64_t formerSize;
    std::int64_t modifiedSeconds;
    std::int64_t modifiedNanoseconds;
    std::uint64_t formerChecksum;
};
static_assert(sizeof(BaseHeader) == 64);

/// The part that version 2 adds: what a remount keeps of the file, and the new content.
struct IdentityHeader {
    static constexpr std::size_t longestHandle = 132;
    std::uint64_t newSize;    ///< the size of the new content
    std::uint64_t newStored;  ///< the bytes of it that follow the former content
    std::int64_t bornSeconds; ///< -1 where the file system keeps no birth time
    std::int64_t bornNanoseconds;
    std::uint32_t handleBytes; ///< 0 where the file system gives no handle
    char handle[longestHandle];
};
static_assert(sizeof(IdentityHeader) == 168);

/// A journal's header, as written or as read back.
struct Header {
    BaseHeader base{};
    IdentityHeader identity{};
    std::string path;

    /// The header for `file`, open with status `former` and resolved path `path`; the
    /// checksum and the new content's sizes are filled in later.
    static Header of(SystemCalls& system, int file, const struct stat& former,
                     const std::string& path);
    bool hasIdentity() const { return base.version >= 2; }
    std::string_view handle() const;
    /// Where the former content starts.
    std::int64_t contentOffset() const;
    /// The size of the whole journal.
    std::int64_t journalSize() const;
    /// The header's bytes, its checksum included.
    std::string encode() const;
};

/// What reading a header found.
enum class Reading {
    Whole,      ///< the header proves itself
    Incomplete, ///< no header that proves itself: a journal cut short while it was made
    Unreadable, ///< the journal could not be read
};

/// Reads the header of the open `journal` of `size` bytes, reading at most the longest header.
Reading readHeader(SystemCalls& system, int journal, std::int64_t size, Header& header);

} // namespace journal
} // namespace fr
