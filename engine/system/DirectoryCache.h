#pragma once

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

    /// The directory `path` when it is the one kept and still holds the entry `name` of the
    /// file (`device`, `inode`); else it is opened anew. nullptr when it cannot be opened.
    std::shared_ptr<const Directory> open(const std::string& path, const std::string& name,
                                          dev_t device, ino_t inode);
    /// The names in the kept directory that fr may have left for the entry `name`: those
    /// that begin with "." + name + ".fr-". The directory is listed once while it is kept;
    /// a listing that fails gives none.
    std::vector<std::string> leftoversOf(std::string_view name);
    /// When the kept directory was listed, in seconds of the clock that file times use; a
    /// name made since may be missing from leftoversOf.
    std::int64_t listedAt() const { return listedAt_; }
    /// Lets go of the kept directory; it closes once no commit holds it.
    void release();

private:
    bool holds(const std::string& name, dev_t device, ino_t inode) const;

    SystemCalls& system_;
    std::shared_ptr<Directory> directory_;
    bool listed_ = false;
    std::int64_t listedAt_ = 0;
    std::vector<std::string> leftovers_; ///< the names of the listing that begin with "."
};

} // namespace fr
