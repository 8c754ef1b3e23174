/*
 * Builds, writes and reads back the header of a rollback journal, and names journal files.
 * Header::of fills the header from the file's status, birth time and handle. encode() appends a
 * checksum over the base, the version 2 identity block and the path. readHeader checks the magic,
 * version, path length and that checksum; it reports Incomplete for any check that fails and
 * Unreadable only when a read fails. The former content starts at contentOffset(), just after
 * those bytes and the 8-byte checksum.
 */
#include "engine/commit/JournalFormat.h"

#include "engine/commit/Checksum.h"
#include "engine/system/FileTransfer.h"
#include "engine/system/SystemCalls.h"

#include <cstring>

namespace fr::journal {
namespace {

constexpr char magic[8] = {'f', 'r', 'j', 'o', 'u', 'r', 'n', 'l'};
constexpr std::uint32_t currentVersion = 2;
// A path longer than this is recorded empty, so the journal then names no file to open by path.
constexpr std::uint32_t longestPath = 4096;
constexpr std::string_view suffix = ".fr-journal";

std::uint64_t checksumOf(std::string_view bytes) {
    Checksum sum;
    sum.add(bytes);
    return sum.value();
}

// Version 1 journals carry no identity block, so their covered bytes and content offset leave it
// out.
std::size_t identityBytes(std::uint32_t version) {
    return version >= 2 ? sizeof(IdentityHeader) : 0;
}

/// The bytes the header's checksum covers.
std::string coveredBytes(const Header& header) {
    std::string bytes(reinterpret_cast<const char*>(&header.base), sizeof header.base);
    bytes.append(reinterpret_cast<const char*>(&header.identity),
                 identityBytes(header.base.version));
    return bytes + header.path;
}

} // namespace

std::string besideName(std::string_view name) {
    // For example, "notes.txt" gives ".notes.txt.fr-journal".
    return "." + std::string(name) + std::string(suffix);
}

std::string stateFolderName(ino_t inode) {
    // For example, inode 1234 gives "1234.fr-journal".
    return std::to_string(inode) + std::string(suffix);
}

bool isJournalName(std::string_view name) {
    return name.ends_with(suffix);
}

Header Header::of(SystemCalls& system, int file, const struct stat& former,
                  const std::string& path) {
    Header header;
    BaseHeader& base = header.base;
    std::memcpy(base.magic, magic, sizeof magic);
    base.version = currentVersion;
    // An overlong path is dropped whole rather than cut, so a journal never records part of a
    // path.
    header.path = path.size() <= longestPath ? path : std::string();
    base.pathBytes = static_cast<std::uint32_t>(header.path.size());
    base.device = static_cast<std::uint64_t>(former.st_dev);
    base.inode = static_cast<std::uint64_t>(former.st_ino);
    base.formerSize = static_cast<std::uint64_t>(former.st_size);
    base.modifiedSeconds = former.st_mtim.tv_sec;
    base.modifiedNanoseconds = former.st_mtim.tv_nsec;
    IdentityHeader& identity = header.identity;
    struct timespec born {};
    const bool bornKnown = system.birthTime(file, born) == 0;
    // -1 marks an unknown birth time; belongsTo then compares the file's birth time with the
    // journal's modification time.
    identity.bornSeconds = bornKnown ? born.tv_sec : -1;
    identity.bornNanoseconds = bornKnown ? born.tv_nsec : 0;
    std::string handle;
    // A handle that does not fit the fixed field is not recorded.
    if (system.fileHandle(file, handle) == 0 && handle.size() <= sizeof identity.handle) {
        identity.handleBytes = static_cast<std::uint32_t>(handle.size());
        std::memcpy(identity.handle, handle.data(), handle.size());
    }
    return header;
}

std::string_view Header::handle() const {
    return hasIdentity() ? std::string_view(identity.handle, identity.handleBytes)
                         : std::string_view();
}

std::int64_t Header::contentOffset() const {
    // For example, a version 2 header with a 10-byte path puts the content at sizeof base +
    // sizeof(IdentityHeader) + 10 + 8.
    return static_cast<std::int64_t>(sizeof base + identityBytes(base.version) + path.size() + 8);
}

std::int64_t Header::journalSize() const {
    // soundnessOf counts a journal of any other length as damaged.
    const std::uint64_t stored = hasIdentity() ? identity.newStored : 0;
    return contentOffset() + static_cast<std::int64_t>(base.formerSize + stored);
}

std::string Header::encode() const {
    std::string bytes = coveredBytes(*this);
    const std::uint64_t sum = checksumOf(bytes);
    bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    return bytes;
}

Reading readHeader(SystemCalls& system, int journal, std::int64_t size, Header& header) {
    BaseHeader& base = header.base;
    // A file too short for even the base and a checksum is Incomplete, which play-back removes as
    // a journal cut off before its file was touched.
    if (size < static_cast<std::int64_t>(sizeof base + 8))
        return Reading::Incomplete;
    if (readAll(system, journal, reinterpret_cast<char*>(&base), sizeof base, 0))
        return Reading::Unreadable;
    if (std::memcmp(base.magic, magic, sizeof magic) != 0 || base.version < 1 ||
        base.version > currentVersion || base.pathBytes > longestPath)
        return Reading::Incomplete;
    const std::size_t extra = identityBytes(base.version);
    std::string rest(extra + base.pathBytes + 8, '\0');
    if (size < static_cast<std::int64_t>(sizeof base + rest.size()))
        return Reading::Incomplete;
    if (readAll(system, journal, rest.data(), rest.size(), sizeof base))
        return Reading::Unreadable;
    std::memcpy(&header.identity, rest.data(), extra);
    header.path = rest.substr(extra, base.pathBytes);
    std::uint64_t recorded = 0;
    std::memcpy(&recorded, rest.data() + extra + base.pathBytes, sizeof recorded);
    // Even a header that matches its checksum is refused when its handle count exceeds the field,
    // so handle() stays within the array.
    if (recorded != checksumOf(coveredBytes(header)) ||
        header.identity.handleBytes > IdentityHeader::longestHandle)
        return Reading::Incomplete;
    return Reading::Whole;
}

} // namespace fr::journal
