/*
 * Writes and plays back rollback journals that keep a file's former content behind a self-checking
 * header. write copies the content first, behind the header's space, and only then writes the
 * header at offset 0 and flushes. recover read-locks the journal, and readHeader and readContent
 * sort it into Whole, Incomplete or Unreadable. A whole journal is played back only onto a file
 * that belongsTo matches by device, inode and creation time. Journals are removed after a rollback
 * or when found incomplete, with the directory flushed after each removal.
 */
#include "engine/textfile/Journal.h"

#include "engine/state/ErrorCodes.h"
#include "engine/textfile/Checksum.h"
#include "engine/textfile/FileTransfer.h"
#include "engine/textfile/SystemCalls.h"
#include "engine/textfile/SystemErrors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace fr::journal {
namespace {

constexpr char magic[8] = {'f', 'r', 'j', 'o', 'u', 'r', 'n', 'l'};
constexpr std::uint32_t formatVersion = 1;
constexpr std::uint32_t longestPath = 4096;
constexpr std::string_view suffix = ".fr-journal";

/// The fixed part of the header, as it lies at the start of the journal.
struct FixedHeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t pathBytes;
    std::uint64_t device;
    std::uint64_t inode;
    std::uint64_t formerSize;
    std::int64_t modifiedSeconds;
    std::int64_t modifiedNanoseconds;
    std::uint64_t contentChecksum;
};
static_assert(sizeof(FixedHeader) == 64);

struct Header {
    FixedHeader fixed{};
    std::string path;
    struct timespec written {}; ///< when the journal was last written

    // Content follows the fixed header, the path and the 8-byte checksum: a 20-byte path puts it
    // at 64 + 20 + 8 = 92.
    std::int64_t contentOffset() const { return sizeof(FixedHeader) + fixed.pathBytes + 8; }
};

std::uint64_t checksumOf(std::string_view bytes) {
    Checksum sum;
    sum.add(bytes);
    return sum.value();
}

/// The header's bytes: the fixed part, the path, and the checksum of both.
std::string encode(const Header& header) {
    std::string bytes(reinterpret_cast<const char*>(&header.fixed), sizeof header.fixed);
    bytes += header.path;
    const std::uint64_t sum = checksumOf(bytes);
    bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    return bytes;
}

enum class Reading { Whole, Incomplete, Unreadable };

// Unreadable means a system call failed. Incomplete means the bytes are there but make no finished
// journal: too short, wrong magic or version, too long a path, a bad checksum, or a size that
// disagrees with formerSize.
Reading readHeader(SystemCalls& system, int journal, Header& header) {
    struct stat status {};
    if (system.fstat(journal, &status) != 0 || !S_ISREG(status.st_mode))
        return Reading::Unreadable;
    // The journal's modification time is kept for belongsTo, which rejects files created after the
    // journal.
    header.written = status.st_mtim;
    if (status.st_size < static_cast<off_t>(sizeof(FixedHeader) + 8))
        return Reading::Incomplete;
    if (readAll(system, journal, reinterpret_cast<char*>(&header.fixed), sizeof header.fixed, 0))
        return Reading::Unreadable;
    const FixedHeader& fixed = header.fixed;
    if (std::memcmp(fixed.magic, magic, sizeof magic) != 0 || fixed.version != formatVersion ||
        fixed.pathBytes > longestPath)
        return Reading::Incomplete;
    std::string rest(fixed.pathBytes + 8, '\0');
    if (status.st_size < header.contentOffset())
        return Reading::Incomplete;
    if (readAll(system, journal, rest.data(), rest.size(), sizeof fixed))
        return Reading::Unreadable;
    header.path = rest.substr(0, fixed.pathBytes);
    std::uint64_t recorded = 0;
    std::memcpy(&recorded, rest.data() + fixed.pathBytes, sizeof recorded);
    std::string covered(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    covered += header.path;
    if (recorded != checksumOf(covered) ||
        static_cast<std::uint64_t>(status.st_size - header.contentOffset()) != fixed.formerSize)
        return Reading::Incomplete;
    return Reading::Whole;
}

Reading readContent(SystemCalls& system, int journal, const Header& header) {
    Checksum content;
    const std::int32_t code =
        readPieces(system, journal, header.contentOffset(),
                   static_cast<std::int64_t>(header.fixed.formerSize), [&](std::string_view piece) {
                       content.add(piece);
                       return 0;
                   });
    if (code != 0)
        return Reading::Unreadable;
    // A mismatch counts as Incomplete, so the journal is removed and the file is left as it is.
    return content.value() == header.fixed.contentChecksum ? Reading::Whole : Reading::Incomplete;
}

Reading readWhole(SystemCalls& system, int journal, Header& header) {
    const Reading reading = readHeader(system, journal, header);
    return reading == Reading::Whole ? readContent(system, journal, header) : reading;
}

// l_start and l_len of zero lock the whole file; F_OFD_SETLK does not wait, so a lock held through
// another open file makes this return false.
bool takeLock(SystemCalls& system, int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return system.fcntlLock(fd, F_OFD_SETLK, &lock) == 0;
}

std::int32_t rollBack(SystemCalls& system, int journal, int file, const Header& header) {
    const auto size = static_cast<std::int64_t>(header.fixed.formerSize);
    // Writes the former content back at offset 0, then cuts off whatever the new content added
    // beyond the former size.
    if (const std::int32_t code = copyBytes(system, journal, header.contentOffset(), file, 0, size))
        return code;
    if (system.ftruncate(file, size) != 0 || system.fsync(file) != 0)
        return codeOfLastError();
    return 0;
}

/// The file the journal names, opened and locked; -1 when it cannot be had.
int openRecordedFile(SystemCalls& system, const Header& header) {
    if (header.path.empty())
        return -1;
    // O_NOFOLLOW refuses a symlink as the last component, and O_NONBLOCK keeps the open from
    // waiting on a special file.
    const int file = system.open(header.path.c_str(),
                                 O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (file >= 0 && !takeLock(system, file, F_WRLCK)) {
        system.close(file);
        return -1;
    }
    return file;
}

// The file the journal was written for: the same device and inode, and not made after the
// journal, as a file that took over the inode number of a deleted one would be.
bool belongsTo(SystemCalls& system, int file, const Header& header) {
    struct stat status {};
    if (system.fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_dev) != header.fixed.device ||
        static_cast<std::uint64_t>(status.st_ino) != header.fixed.inode)
        return false;
    struct timespec born {};
    // When the creation time cannot be had, device and inode alone decide.
    if (system.birthTime(file, born) != 0)
        return true;
    return born.tv_sec < header.written.tv_sec ||
           (born.tv_sec == header.written.tv_sec && born.tv_nsec <= header.written.tv_nsec);
}

void removeJournal(SystemCalls& system, int dirFd, const std::string& name) {
    // The directory is flushed only after a successful unlink, so that the removal survives a
    // crash.
    if (system.unlinkat(dirFd, name.c_str(), 0) == 0)
        system.fsync(dirFd);
}

Outcome playBack(SystemCalls& system, int dirFd, const std::string& name, int journal, int file) {
    Header header;
    switch (readWhole(system, journal, header)) {
    case Reading::Unreadable:
        return Outcome::Failed;
    case Reading::Incomplete:
        removeJournal(system, dirFd, name);
        return Outcome::Discarded;
    case Reading::Whole:
        break;
    }
    // A file passed in stays open for the caller; only a file opened here is closed here.
    const bool ownFile = file < 0;
    if (ownFile)
        file = openRecordedFile(system, header);
    // Stays Kept when the file cannot be opened, is locked elsewhere or is not the journal's own,
    // leaving the journal for a later attempt.
    Outcome outcome = Outcome::Kept;
    if (file >= 0 && belongsTo(system, file, header))
        outcome =
            rollBack(system, journal, file, header) == 0 ? Outcome::RolledBack : Outcome::Failed;
    if (ownFile && file >= 0)
        system.close(file);
    if (outcome == Outcome::RolledBack)
        removeJournal(system, dirFd, name);
    return outcome;
}

} // namespace

// E.g. "report.txt" gives ".report.txt.fr-journal", a hidden name in the same directory.
std::string besideName(std::string_view name) {
    return "." + std::string(name) + std::string(suffix);
}

// E.g. device 2049 and inode 131 give "2049-131.fr-journal".
std::string stateFolderName(dev_t device, ino_t inode) {
    return std::to_string(device) + "-" + std::to_string(inode) + std::string(suffix);
}

bool isJournalName(std::string_view name) {
    return name.ends_with(suffix);
}

std::int32_t write(SystemCalls& system, int journal, int file, const struct stat& former,
                   const std::string& path) {
    Header header;
    FixedHeader& fixed = header.fixed;
    std::memcpy(fixed.magic, magic, sizeof magic);
    fixed.version = formatVersion;
    // A path over 4096 bytes is stored empty, so only a recover given the open file can play such
    // a journal back.
    header.path = path.size() <= longestPath ? path : std::string();
    fixed.pathBytes = static_cast<std::uint32_t>(header.path.size());
    fixed.device = static_cast<std::uint64_t>(former.st_dev);
    fixed.inode = static_cast<std::uint64_t>(former.st_ino);
    fixed.formerSize = static_cast<std::uint64_t>(former.st_size);
    fixed.modifiedSeconds = former.st_mtim.tv_sec;
    fixed.modifiedNanoseconds = former.st_mtim.tv_nsec;
    Checksum content;
    // The content goes in first, behind the space the header will take, and its checksum is
    // gathered as it is copied.
    if (const std::int32_t code =
            copyBytes(system, file, 0, journal, header.contentOffset(), former.st_size,
                      [&](std::string_view piece) { content.add(piece); }))
        return code;
    fixed.contentChecksum = content.value();
    // The header is written last, so a crash before this point leaves a journal that readHeader
    // finds Incomplete.
    const std::string bytes = encode(header);
    if (const std::int32_t code = writeAll(system, journal, bytes.data(), bytes.size(), 0))
        return code;
    return system.fsync(journal) == 0 ? 0 : codeOfLastError();
}

Outcome recover(SystemCalls& system, int dirFd, const std::string& name, int file) {
    const int journal = system.openat(dirFd, name.c_str(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    // No journal by this name means nothing to recover; any other open failure may hide a hot
    // journal.
    if (journal < 0)
        return errno == ENOENT ? Outcome::Kept : Outcome::Failed;
    // The writer of a journal holds a lock on it for as long as the journal is in use.
    Outcome outcome = Outcome::Kept;
    // A writer still holding its write lock makes the read lock fail, and the journal is left as
    // Kept.
    if (takeLock(system, journal, F_RDLCK))
        outcome = playBack(system, dirFd, name, journal, file);
    system.close(journal);
    return outcome;
}

} // namespace fr::journal
