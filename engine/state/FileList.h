#pragma once

#include "engine/state/ErrorState.h"
#include "engine/text/Collation.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace fr {

/// One directory entry that the mask selects.
struct FileListRecord {
    static constexpr std::size_t nameWidth = 13;

    /// The file's full name, never cut.
    std::string NAME;
    std::int32_t DATE = 0;
    std::int32_t TIME = 0;
    std::int32_t SIZE = 0;
    std::uint8_t ATTRIB = 0;
    /// The directory the entry was listed from, "" for the current one, else ending in "/".
    std::string DIRECTORY;
    /// The entry is a symbolic link to a regular file, not the file itself.
    bool isLink = false;
    /// The inode the folder gave for the entry when it was listed; 0 when not known.
    ino_t listedInode = 0;

    /// The name as the 13-character field shows it: padded to 13, a longer name whole.
    std::string nameField() const;
    /// The path under which the run opens the file.
    std::string path() const { return DIRECTORY + NAME; }
};

/// What reading the whole folder showed besides the entries the mask selects, so that a run
/// over them need not read it again.
struct FolderListing {
    dev_t device = 0;          ///< the folder that was read
    ino_t inode = 0;           ///< 0 when the folder was not read whole
    std::int64_t listedAt = 0; ///< seconds of the file clock when reading began
    /// The names that begin with ".": where fr leaves its journals and temporary files.
    std::vector<std::string> hiddenNames;
};

/// The list of entries that the mask selects, positions counted from 1. The record MFQ is
/// the working copy through which entries are appended and fetched.
class FileList {
public:
    FileListRecord MFQ;

    /// Appends a copy of MFQ; false when memory ran out (the entry is left out).
    bool add();
    /// Copies entry n into MFQ; posts 30 "Entry Not Found" and leaves MFQ when out of range.
    void fetch(std::int32_t n, ErrorState& error);
    std::int32_t count() const { return static_cast<std::int32_t>(entries_.size()); }
    /// Entry n, 1 <= n <= count(), without fetching it.
    const FileListRecord& at(std::int32_t n) const {
        return entries_[static_cast<std::size_t>(n - 1)];
    }
    void removeAll();
    /// The folder as it was read for the list; no inode when it was not read whole.
    const FolderListing& listing() const { return listing_; }
    void setListing(FolderListing listing) { listing_ = std::move(listing); }
    /// Ascending by NAME, compared as texts by the collating order.
    void sortByName(const Collation& collation);

private:
    std::vector<FileListRecord> entries_;
    FolderListing listing_;
};

} // namespace fr
