#pragma once

#include "tests/support/FaultySystemCalls.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace fr::test {

/// A file on disk, as its device and inode name it.
using FileKey = std::pair<dev_t, ino_t>;

/// What one system call did to the files and folders on disk.
struct DiskOperation {
    enum class Kind {
        Create,
        Write,
        Truncate,
        SyncFile,
        SyncFolder,
        SyncFileSystem, ///< every file's writes so far; no folder's changes
        Rename,
        Unlink
    };
    Kind kind = Kind::Write;
    std::string path;        ///< Create, Unlink, Rename (from): the entry; SyncFolder: the folder
    std::string to;          ///< Rename: the new entry
    FileKey file{};          ///< Create, Write, Truncate, SyncFile
    std::int64_t offset = 0; ///< Write; Truncate: the new length
    std::string bytes;       ///< Write
    mode_t mode = 0;         ///< Create: the permissions the file was made with

    bool changesFolder() const;
    bool changesContent() const { return kind == Kind::Write || kind == Kind::Truncate; }
    /// The folder whose entries a folder change touches.
    std::string folder() const;
};

/// The system calls, made for real (faults injected as FaultySystemCalls does) and recorded
/// with what each did on disk, so that the state a crash would leave can be rebuilt. Calls
/// from several threads are made one at a time, so that the record is their real order.
class RecordingSystemCalls : public FaultySystemCalls {
public:
    std::vector<DiskOperation> operations;

    int open(const char* path, int flags, mode_t mode) override;
    int openat(int dirFd, const char* path, int flags, mode_t mode) override;
    int close(int fd) override;
    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override;
    int fsync(int fd) override;
    int syncfs(int fd) override;
    int ftruncate(int fd, off_t length) override;
    int renameat(int fromDirFd, const char* from, int toDirFd, const char* to) override;
    int unlinkat(int dirFd, const char* path, int flags) override;

private:
    void opened(int fd, const std::string& path, int flags);
    std::string entryPath(int dirFd, const char* name) const;

    std::recursive_mutex mutex_;
    std::map<int, std::string> folders_; ///< open folders by descriptor
    std::map<int, FileKey> files_;       ///< open files by descriptor
    std::map<FileKey, FileKey> current_; ///< the key of the file made last at an inode
    std::uint64_t created_ = 0;
};

/// The regular files of some folders: which entry names which file, and each file's bytes.
struct DiskState {
    std::map<std::string, FileKey> entries;
    std::map<FileKey, std::string> contents;
    std::map<FileKey, mode_t> modes; ///< each file's permissions, as it was made

    /// What the folders hold now.
    static DiskState read(const std::vector<std::filesystem::path>& folders);
    /// Makes the folders hold this state. A file that the state still names by its former
    /// entry keeps its inode, so that a journal's record of it stays true.
    void writeTo(const std::vector<std::filesystem::path>& folders) const;
    /// Applies one operation; a write keeps only its first `keptBytes` bytes.
    void apply(const DiskOperation& operation, std::size_t keptBytes = std::string::npos);
    /// The bytes that the entry `path` names; empty when there is none.
    std::string contentOf(const std::string& path) const;
};

/// The states a crash just before `operations[point]` can leave, starting from `initial`:
/// the process killed (every call made so far reached the disk), and a power loss in which
/// writes not yet flushed by an fsync of their file (or a syncfs) are lost, or kept only in
/// part, and folder changes not yet flushed by an fsync of their folder are lost from any one
/// on.
std::vector<DiskState> crashStates(const DiskState& initial,
                                   const std::vector<DiskOperation>& operations, std::size_t point);

} // namespace fr::test
