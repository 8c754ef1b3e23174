#include "engine/system/DirectoryCache.h"

#include "engine/system/FileClock.h"
#include "engine/system/SystemCalls.h"

#include <fcntl.h>

namespace fr {

DirectoryCache::~DirectoryCache() {
    release();
}

void DirectoryCache::release() {
    directory_.reset();
    listed_ = false;
    leftovers_.clear();
}

bool DirectoryCache::holds(const std::string& name, dev_t device, ino_t inode) const {
    struct stat entry {};
    return system_.lstatat(directory_->fd, name.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
           entry.st_dev == device && entry.st_ino == inode;
}

std::shared_ptr<const Directory>
DirectoryCache::open(const std::string& path, const std::string& name, dev_t device, ino_t inode) {
    if (directory_ && directory_->path == path && holds(name, device, inode))
        return directory_;
    release();
    const int fd = system_.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    directory_ = std::make_shared<Directory>(system_, fd, path);
    directory_->statusKnown = system_.fstat(fd, &directory_->status) == 0;
    if (directory_->statusKnown)
        directory_->kind = fileSystemOf(system_, fd, directory_->status);
    if (!holds(name, device, inode)) {
        release();
        return nullptr;
    }
    return directory_;
}

std::vector<std::string> DirectoryCache::leftoversOf(std::string_view name) {
    if (!directory_)
        return {};
    if (!listed_) {
        listed_ = true;
        listedAt_ = fileClockSeconds();
        std::vector<std::string> names;
        if (system_.listDirectory(directory_->fd, names) == 0)
            for (std::string& entry : names)
                if (entry.starts_with('.'))
                    leftovers_.push_back(std::move(entry));
    }
    const std::string prefix = "." + std::string(name) + ".fr-";
    std::vector<std::string> found;
    for (const std::string& entry : leftovers_)
        if (entry.starts_with(prefix))
            found.push_back(entry);
    return found;
}

} // namespace fr
