#pragma once

#include "engine/state/FileList.h"
#include "engine/system/Directory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fr {

/// Keeps the directory of the files a run opens, so that files of one directory share one
/// descriptor and one listing of the names fr leaves beside them (journals, temporary
/// files). The text file owns it and lets go of it when a run ends.
class DirectoryCache {
public:
    explicit DirectoryCache(SystemCalls& system) : system_(system) {}
    ~DirectoryCache();
    DirectoryCache(const DirectoryCache&) = delete;
    DirectoryCache& operator=(const DirectoryCache&) = delete;

    /// Takes what reading a folder for the run's file list showed: while that folder is the
    /// one kept, its hidden names stand for a listing of it, and a file whose inode the
    /// listing gave for its entry needs no look at the entry.
    void adoptListing(const FolderListing& listing);
    /// The directory `path` when it is the one kept and still holds the entry `name` of the
    /// file (`device`, `inode`), or held it when it was listed (`listedInode`); else it is
    /// opened anew. nullptr when it cannot be opened.
    std::shared_ptr<const Directory> open(const std::string& path, const std::string& name,
                                          dev_t device, ino_t inode, ino_t listedInode = 0);
    /// The names in the kept directory that fr may have left for the entry `name`: those
    /// that begin with "." + name + ".fr-". The directory is listed once while it is kept;
    /// a listing that fails gives none.
    std::vector<std::string> leftoversOf(std::string_view name);
    /// Whether the kept directory's listing holds any name fr may have left, listing it first
    /// when it was not.
    bool mayHoldLeftovers();
    /// When the kept directory was listed, in seconds of the clock that file times use; a
    /// name made since may be missing from leftoversOf.
    std::int64_t listedAt() const { return listedAt_; }
    /// Lets go of the kept directory; it closes once no commit holds it.
    void release();
    /// As release, and forgets the adopted listing.
    void releaseAll();

private:
    void listOnce();
    bool holds(const std::string& name, dev_t device, ino_t inode) const;
    bool listedWith(dev_t device, ino_t inode, ino_t listedInode) const;
    void takeAdoptedListing();

    SystemCalls& system_;
    std::shared_ptr<Directory> directory_;
    bool listed_ = false;
    std::int64_t listedAt_ = 0;
    std::vector<std::string> leftovers_; ///< the names of the listing that begin with "."
    FolderListing adopted_;
    bool keptIsAdopted_ = false; ///< the kept directory is the adopted listing's folder
};

} // namespace fr
