/*
 * Records the file and folder changes that a run's system calls make, then rebuilds from that
 * record the disk states a crash at a chosen point could leave. RecordingSystemCalls forwards each
 * call to FaultySystemCalls and, when it succeeds, appends a DiskOperation that names files by
 * FileKey and entries by normalized path. It tracks open descriptors so that later writes,
 * truncates and syncs can be tied to the right file or folder. DiskState::read snapshots the
 * folders before the run. crashStates replays the operations before a point onto that snapshot
 * under several loss rules, and writeTo puts one resulting state back on disk.
 */
#include "tests/textfile/CrashStates.h"

#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fr::test {
namespace fs = std::filesystem;

bool DiskOperation::changesFolder() const {
    // Only these three kinds alter a folder's listing. Writes and truncates change a file's bytes,
    // and the sync kinds change neither, so afterPowerLoss always applies the syncs.
    return kind == Kind::Create || kind == Kind::Rename || kind == Kind::Unlink;
}

std::string DiskOperation::folder() const {
    // A rename is charged to the folder it moves the entry into, so only an fsync of that
    // destination folder flushes it. A SyncFolder names its folder directly. Every other kind
    // drops the last '/' and what follows: "/tmp/d/f.txt" gives "/tmp/d".
    const std::string& entry = kind == Kind::Rename ? to : path;
    return kind == Kind::SyncFolder ? path : entry.substr(0, entry.rfind('/'));
}

// Gives the full entry name that a call with this folder descriptor and name touches, in the same
// spelling that SyncFolder paths and DiskState entries use, so the paths compare equal. Absolute
// names come back as given. A descriptor not in folders_, such as AT_FDCWD, resolves against the
// current directory.
std::string RecordingSystemCalls::entryPath(int dirFd, const char* name) const {
    if (name[0] == '/')
        return name;
    const auto folder = folders_.find(dirFd);
    const fs::path path =
        fs::path(folder == folders_.end() ? fs::current_path().string() : folder->second) / name;
    // As a folder's listing names its entries: "dir/./f.txt" is "dir/f.txt".
    std::string normal = path.lexically_normal().string();
    // lexically_normal keeps a trailing slash, so "/a/b/" would not match "/a/b". The root "/" is
    // the one name left as it is.
    if (normal.size() > 1 && normal.ends_with('/'))
        normal.pop_back();
    return normal;
}

// Registers a descriptor that just opened: folders by their path, for later relative calls and
// folder fsyncs, and files by their FileKey, for writes, truncates and file fsyncs. If fstat
// fails, nothing is registered.
void RecordingSystemCalls::opened(int fd, const std::string& path, int flags) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        folders_[fd] = path;
        return;
    }
    const FileKey real{status.st_dev, status.st_ino};
    // A new file may get the inode number of one freed meanwhile, which a crash state can
    // still name: each new file is known by a number of its own.
    if ((flags & O_CREAT) && (flags & O_EXCL)) {
        // Only an exclusive create counts as making a new file. Its key keeps the device and adds
        // created_ shifted into bits 40 and up of the inode number: the third such file at inode
        // 12 gets 12 + (3 << 40).
        ++created_;
        current_[real] = {real.first, real.second + (static_cast<ino_t>(created_) << 40)};
    }
    // Any open of an inode last made by an exclusive create, including this one, finds that
    // synthetic key. Other files keep their real device and inode, as DiskState::read records
    // them.
    const auto renamed = current_.find(real);
    const FileKey key = renamed == current_.end() ? real : renamed->second;
    files_[fd] = key;
    // The Create carries the permission bits fstat saw right after the open, so that apply and
    // writeTo can give the file that mode.
    if ((flags & O_CREAT) && (flags & O_EXCL))
        operations.push_back(
            {DiskOperation::Kind::Create, path, "", key, 0, "", status.st_mode & 07777});
}

int RecordingSystemCalls::open(const char* path, int flags, mode_t mode) {
    std::lock_guard lock(mutex_);
    const int fd = FaultySystemCalls::open(path, flags, mode);
    // Only a successful open is registered, with the name resolved against the current directory
    // as AT_FDCWD would be.
    if (fd >= 0)
        opened(fd, entryPath(AT_FDCWD, path), flags);
    return fd;
}

int RecordingSystemCalls::openat(int dirFd, const char* path, int flags, mode_t mode) {
    std::lock_guard lock(mutex_);
    const int fd = FaultySystemCalls::openat(dirFd, path, flags, mode);
    if (fd >= 0)
        opened(fd, entryPath(dirFd, path), flags);
    return fd;
}

int RecordingSystemCalls::close(int fd) {
    std::lock_guard lock(mutex_);
    // Forgets the descriptor even when the close fails, so a number reused by a later open is
    // registered afresh.
    folders_.erase(fd);
    files_.erase(fd);
    return FaultySystemCalls::close(fd);
}

ssize_t RecordingSystemCalls::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
    std::lock_guard lock(mutex_);
    const ssize_t written = FaultySystemCalls::pwrite(fd, buffer, count, offset);
    // Records only the bytes actually written, which can be fewer than count. A failed or
    // zero-byte write leaves no operation, so no crash state holds it.
    if (written > 0)
        operations.push_back(
            {DiskOperation::Kind::Write, "", "", files_.at(fd), offset,
             std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(written))});
    return written;
}

int RecordingSystemCalls::fsync(int fd) {
    std::lock_guard lock(mutex_);
    const int result = FaultySystemCalls::fsync(fd);
    // A descriptor registered as a folder records a SyncFolder by path, which flushed matches
    // against DiskOperation::folder. Any other descriptor records a SyncFile by key. A failed
    // fsync records nothing, so it flushes nothing in crashStates.
    if (result == 0 && folders_.contains(fd))
        operations.push_back({DiskOperation::Kind::SyncFolder, folders_.at(fd), "", {}, 0, ""});
    else if (result == 0)
        operations.push_back({DiskOperation::Kind::SyncFile, "", "", files_.at(fd), 0, ""});
    return result;
}

int RecordingSystemCalls::syncfs(int fd) {
    std::lock_guard lock(mutex_);
    const int result = FaultySystemCalls::syncfs(fd);
    if (result == 0)
        operations.push_back({DiskOperation::Kind::SyncFileSystem, "", "", {}, 0, ""});
    return result;
}

int RecordingSystemCalls::ftruncate(int fd, off_t length) {
    std::lock_guard lock(mutex_);
    const int result = FaultySystemCalls::ftruncate(fd, length);
    // The new length travels in offset, where apply reads it.
    if (result == 0)
        operations.push_back({DiskOperation::Kind::Truncate, "", "", files_.at(fd), length, ""});
    return result;
}

int RecordingSystemCalls::renameat(int fromDirFd, const char* from, int toDirFd, const char* to) {
    std::lock_guard lock(mutex_);
    const int result = FaultySystemCalls::renameat(fromDirFd, from, toDirFd, to);
    // Both ends are recorded as full entry paths with no FileKey. apply moves whatever key the
    // source entry names at that point in the replay.
    if (result == 0)
        operations.push_back({DiskOperation::Kind::Rename,
                              entryPath(fromDirFd, from),
                              entryPath(toDirFd, to),
                              {},
                              0,
                              ""});
    return result;
}

int RecordingSystemCalls::unlinkat(int dirFd, const char* path, int flags) {
    std::lock_guard lock(mutex_);
    const int result = FaultySystemCalls::unlinkat(dirFd, path, flags);
    // The flags are not recorded, so a successful removal with any flags is recorded as an Unlink
    // of that entry.
    if (result == 0)
        operations.push_back({DiskOperation::Kind::Unlink, entryPath(dirFd, path), "", {}, 0, ""});
    return result;
}

namespace {

// lstat, so a symbolic link yields its own inode rather than its target's.
FileKey keyOf(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return {status.st_dev, status.st_ino};
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Rewrites the file's bytes through the same inode.
void overwrite(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// Reads only the top level of each folder. Hard links to one file share a key, so their bytes and
// mode are stored once. Symbolic links are left out even when they point at a regular file,
// because is_regular_file follows them.
DiskState DiskState::read(const std::vector<fs::path>& folders) {
    DiskState state;
    for (const fs::path& folder : folders)
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && !entry.is_symlink()) {
                const FileKey key = keyOf(entry.path());
                state.entries[entry.path().string()] = key;
                state.contents[key] = bytesOf(entry.path());
                state.modes[key] =
                    static_cast<mode_t>(fs::status(entry.path()).permissions() & fs::perms::mask);
            }
    return state;
}

// Works in two passes. First, every entry whose name the state lacks, or whose inode differs from
// the key the state gives it, is removed. Then each named entry is written. Keys from an exclusive
// create carry bits above the real inode number, so keyOf does not match them and such files are
// remade.
void DiskState::writeTo(const std::vector<fs::path>& folders) const {
    for (const fs::path& folder : folders)
        for (const auto& entry : fs::directory_iterator(folder)) {
            const auto named = entries.find(entry.path().string());
            if (named == entries.end() || named->second != keyOf(entry.path()))
                fs::remove(entry.path());
        }
    std::map<FileKey, std::string> writtenAt;
    // entries is sorted by path, so the first path of each key is written through overwrite. A
    // later path of the same key that is absent becomes a hard link to that first path, keeping
    // one inode per file. A later path still present with that inode is overwritten through it.
    for (const auto& [path, key] : entries) {
        const auto made = writtenAt.find(key);
        if (made != writtenAt.end() && !fs::exists(path))
            fs::create_hard_link(made->second, path);
        else
            overwrite(path, contents.at(key));
        // Keys from read or from a Create have a mode. A key without one keeps whatever mode the
        // file already has.
        if (const auto mode = modes.find(key); mode != modes.end())
            fs::permissions(path, static_cast<fs::perms>(mode->second));
        writtenAt.emplace(key, path);
    }
}

// Replays one recorded operation on the in-memory state only.
void DiskState::apply(const DiskOperation& operation, std::size_t keptBytes) {
    using Kind = DiskOperation::Kind;
    switch (operation.kind) {
    case Kind::Create:
        // A Create over an existing entry points it at the new key, and the new file starts empty.
        entries[operation.path] = operation.file;
        contents[operation.file].clear();
        modes[operation.file] = operation.mode;
        break;
    case Kind::Write: {
        std::string& content = contents[operation.file];
        // substr with the default npos keeps every byte. A write past the end fills the gap with
        // zeros, as a hole reads: content "abc" with "XY" at offset 5 becomes "abc\0\0XY".
        const std::string bytes = operation.bytes.substr(0, keptBytes);
        const auto end = static_cast<std::size_t>(operation.offset) + bytes.size();
        if (content.size() < end)
            content.resize(end, '\0');
        content.replace(static_cast<std::size_t>(operation.offset), bytes.size(), bytes);
        break;
    }
    case Kind::Truncate:
        // Growing pads with zeros. keptBytes does not apply here, so a truncate picked to be torn
        // is applied whole.
        contents[operation.file].resize(static_cast<std::size_t>(operation.offset), '\0');
        break;
    case Kind::Rename:
        // A rename whose source is not named changes nothing; for example, its Create may have
        // been dropped as unflushed. A target entry that exists is replaced.
        if (const auto from = entries.find(operation.path); from != entries.end()) {
            entries[operation.to] = from->second;
            entries.erase(operation.path);
        }
        break;
    case Kind::Unlink:
        // Only the name goes. The key's bytes stay in contents, but no entry reaches them.
        entries.erase(operation.path);
        break;
    case Kind::SyncFile:
    case Kind::SyncFolder:
    case Kind::SyncFileSystem:
        break;
    }
}

std::string DiskState::contentOf(const std::string& path) const {
    const auto named = entries.find(path);
    return named == entries.end() ? std::string() : contents.at(named->second);
}

namespace {

/// Whether operation `at` was flushed by an fsync of its file or folder before `point`.
bool flushed(const std::vector<DiskOperation>& operations, std::size_t at, std::size_t point) {
    const DiskOperation& operation = operations[at];
    // Only operations after `at` and before `point` count. For Write(k) then SyncFile(k), the
    // write is flushed with point 2 but not with point 1. A sync is neither kind of change, so it
    // is never reported flushed.
    for (std::size_t later = at + 1; later < point; ++later) {
        const DiskOperation& sync = operations[later];
        if (operation.changesContent() && sync.kind == DiskOperation::Kind::SyncFile &&
            sync.file == operation.file)
            return true;
        if (operation.changesContent() && sync.kind == DiskOperation::Kind::SyncFileSystem)
            return true;
        // A folder change needs an fsync of the very folder path it touches. A syncfs does not
        // flush it.
        if (operation.changesFolder() && sync.kind == DiskOperation::Kind::SyncFolder &&
            sync.path == operation.folder())
            return true;
    }
    return false;
}

// How unflushed content changes fare in a power loss: all kept, all lost, or the first half kept
// with the last of that half torn.
enum class LostWrites { None, All, LaterHalf };

/// A power loss that keeps the first `keptFolderChanges` unflushed folder changes and
/// treats unflushed writes as `lost` says.
DiskState afterPowerLoss(const DiskState& initial, const std::vector<DiskOperation>& operations,
                         std::size_t point, std::size_t keptFolderChanges, LostWrites lost) {
    // Counts, per file, the content changes (writes and truncates) that no sync before point
    // covers. LaterHalf splits each file's own count.
    std::map<FileKey, std::size_t> unflushedWrites;
    for (std::size_t at = 0; at < point; ++at)
        if (operations[at].changesContent() && !flushed(operations, at, point))
            ++unflushedWrites[operations[at].file];
    DiskState state = initial;
    std::size_t folderChanges = 0;
    std::map<FileKey, std::size_t> writesSeen;
    for (std::size_t at = 0; at < point; ++at) {
        const DiskOperation& operation = operations[at];
        // Flushed operations and syncs are always applied. Unflushed folder changes are kept as a
        // prefix in record order across all folders: the first keptFolderChanges of them apply,
        // and every later one is lost.
        if (flushed(operations, at, point) ||
            (!operation.changesFolder() && !operation.changesContent())) {
            state.apply(operation);
        } else if (operation.changesFolder()) {
            if (folderChanges++ < keptFolderChanges)
                state.apply(operation);
        } else if (lost == LostWrites::None) {
            state.apply(operation);
        } else if (lost == LostWrites::LaterHalf) {
            // The first half of the unflushed writes reach the disk, the last of them torn.
            const std::size_t count = unflushedWrites[operation.file];
            const std::size_t seen = ++writesSeen[operation.file];
            // kept rounds up. With 5 unflushed changes to one file, kept is 3: the first two apply
            // whole, the third keeps half its bytes, and the last two are lost. With a single
            // change, that one is torn to half.
            const std::size_t kept = (count + 1) / 2;
            if (seen < kept)
                state.apply(operation);
            else if (seen == kept)
                state.apply(operation, operation.bytes.size() / 2);
        }
    }
    return state;
}

} // namespace

std::vector<DiskState> crashStates(const DiskState& initial,
                                   const std::vector<DiskOperation>& operations,
                                   std::size_t point) {
    // Counts the folder changes that no folder fsync covered before point. Each number from 0 up
    // to this count is a prefix that a power loss may keep.
    std::size_t unflushedFolderChanges = 0;
    for (std::size_t at = 0; at < point; ++at)
        if (operations[at].changesFolder() && !flushed(operations, at, point))
            ++unflushedFolderChanges;
    std::vector<DiskState> states;
    // Every call so far is applied.
    states.push_back(afterPowerLoss(initial, operations, point, unflushedFolderChanges,
                                    LostWrites::None)); // a kill
    // For N unflushed folder changes this adds 3(N+1)-1 power-loss states. It skips keeping all
    // folder changes with no write lost, since that equals the kill. With N = 2 there are 9 states
    // in all.
    for (std::size_t kept = 0; kept <= unflushedFolderChanges; ++kept)
        for (const LostWrites lost : {LostWrites::None, LostWrites::All, LostWrites::LaterHalf})
            if (kept < unflushedFolderChanges || lost != LostWrites::None)
                states.push_back(afterPowerLoss(initial, operations, point, kept, lost));
    return states;
}

} // namespace fr::test
