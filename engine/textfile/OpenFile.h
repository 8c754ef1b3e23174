#pragma once

#include "engine/commit/Rewrite.h"
#include "engine/system/Directory.h"
#include "engine/textfile/ShareLock.h"
#include "engine/textfile/TextFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace fr {

/// What TextFile keeps of the file it has open, shared by the files that implement it.
struct TextFile::OpenFile {
    int fd = -1;
    std::string name;
    struct stat opened {};
    bool writeAccess = false;
    bool exclusive = false;
    bool positioned = false;
    bool hasLine = false;
    bool cutByTabs = false;
    bool tooLong = false;
    bool followsEndMark = false;
    std::int64_t size = 0;
    std::int64_t nextOffset = 0;
    std::int64_t lineBytes = 0;
    std::int64_t tailOffset = -1;
    std::shared_ptr<const Directory> directory;
    std::string entryName;
    bool reachedThroughLink = false;
    ino_t listedInode = 0; ///< what the folder's listing gave for the entry, 0 if unknown
    /// Keeps other stations out where the file system's locks do not.
    std::unique_ptr<ShareLock> shareLock;
    Rewrite rewrite;

    void forgetLineFlags() { cutByTabs = tooLong = followsEndMark = false; }
};

} // namespace fr
