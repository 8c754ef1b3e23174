/*
 * Keeps one open directory at a time, reusing it for each file whose entry it still holds and
 * replacing it otherwise. While a directory is kept it is listed at most once, and only names
 * beginning with "." are kept. When the kept directory is the folder of an adopted listing, that
 * listing's hidden names are used instead of reading the folder again.
 */
#include "engine/system/DirectoryCache.h"

#include "engine/state/FileClock.h"
#include "engine/system/SystemCalls.h"

#include <fcntl.h>

namespace fr {

DirectoryCache::~DirectoryCache() {
    release();
}

void DirectoryCache::release() {
    directory_.reset();
    listed_ = false;
    keptIsAdopted_ = false;
    leftovers_.clear();
}

void DirectoryCache::releaseAll() {
    release();
    adopted_ = {};
}

void DirectoryCache::adoptListing(const FolderListing& listing) {
    release();
    adopted_ = listing;
}

// The newly kept directory is the adopted listing's folder: its hidden names are the listing.
void DirectoryCache::takeAdoptedListing() {
    // A listing with inode 0 was not read whole, and a directory whose status is unknown cannot be
    // matched, so neither is taken.
    if (adopted_.inode == 0 || !directory_->statusKnown ||
        directory_->status.st_dev != adopted_.device || directory_->status.st_ino != adopted_.inode)
        return;
    keptIsAdopted_ = true;
    listed_ = true;
    listedAt_ = adopted_.listedAt;
    leftovers_ = adopted_.hiddenNames;
}

// The kept folder held the file under its entry when it was listed. A file moved out of it
// since is caught where it matters: a commit looks at the entry again before it renames.
bool DirectoryCache::listedWith(dev_t device, ino_t inode, ino_t listedInode) const {
    return keptIsAdopted_ && listedInode != 0 && inode == listedInode &&
           device == directory_->status.st_dev;
}

bool DirectoryCache::holds(const std::string& name, dev_t device, ino_t inode) const {
    struct stat entry {};
    return system_.lstatat(directory_->fd, name.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
           entry.st_dev == device && entry.st_ino == inode;
}

std::shared_ptr<const Directory> DirectoryCache::open(const std::string& path,
                                                      const std::string& name, dev_t device,
                                                      ino_t inode, ino_t listedInode) {
    // Reuse needs the same path and proof that the entry is still the file, either by the adopted
    // listing's inode or by a fresh look at the entry.
    if (directory_ && directory_->path == path &&
        (listedWith(device, inode, listedInode) || holds(name, device, inode)))
        return directory_;
    release();
    const int fd = system_.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    directory_ = std::make_shared<Directory>(system_, fd, path);
    directory_->statusKnown = system_.fstat(fd, &directory_->status) == 0;
    if (directory_->statusKnown)
        directory_->kind = fileSystemOf(system_, fd, directory_->status);
    takeAdoptedListing();
    // A freshly opened directory is still checked, so a path whose entry no longer names the file
    // gives nullptr rather than the wrong folder.
    if (!listedWith(device, inode, listedInode) && !holds(name, device, inode)) {
        release();
        return nullptr;
    }
    return directory_;
}

void DirectoryCache::listOnce() {
    if (listed_)
        return;
    // Set before listing, so a failed listing is not retried and leaves no leftovers; the time is
    // taken before reading, so a name made during the read counts as made after it.
    listed_ = true;
    listedAt_ = fileClockSeconds();
    std::vector<std::string> names;
    if (system_.listDirectory(directory_->fd, names) == 0)
        for (std::string& entry : names)
            if (entry.starts_with('.'))
                leftovers_.push_back(std::move(entry));
}

bool DirectoryCache::mayHoldLeftovers() {
    if (!directory_)
        return false;
    listOnce();
    return !leftovers_.empty();
}

std::vector<std::string> DirectoryCache::leftoversOf(std::string_view name) {
    if (!directory_)
        return {};
    listOnce();
    // For the entry a.txt the prefix is .a.txt.fr-, so .a.txt.fr-1 matches but .a.txt.bak does
    // not.
    const std::string prefix = "." + std::string(name) + ".fr-";
    std::vector<std::string> found;
    for (const std::string& entry : leftovers_)
        if (entry.starts_with(prefix))
            found.push_back(entry);
    return found;
}

} // namespace fr
