/*
 * Moves bytes between descriptors at given offsets without using file positions. writeAll and
 * readAll repeat pwrite or pread until every byte is moved. readPieces reads a range through one
 * buffer reused for each piece, and copyBytes writes each piece on to the target as it is read.
 */
#include "engine/system/FileTransfer.h"

#include "engine/state/ErrorCodes.h"
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace fr {
namespace {

constexpr std::size_t pieceBytes = 256 * 1024;

/// Repeats a partial pread or pwrite until all `count` bytes are moved; a call that moves
/// nothing means the file ended.
template <typename Buffer, typename Transfer>
std::int32_t transferAll(Buffer* bytes, std::size_t count, std::int64_t offset, Transfer transfer) {
    while (count > 0) {
        const ssize_t done = transfer(bytes, count, offset);
        // An interrupted call moved nothing, so it is made again with the same offset.
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return codeOfLastError();
        // Nothing moved while bytes are still owed means the file ended early, which is reported
        // as 90.
        if (done == 0)
            return errorcode::fileSystemError;
        bytes += done;
        count -= static_cast<std::size_t>(done);
        offset += done;
    }
    return 0;
}

} // namespace

std::int32_t writeAll(SystemCalls& system, int fd, const char* bytes, std::size_t count,
                      std::int64_t offset) {
    return transferAll(bytes, count, offset, [&](const char* b, std::size_t n, std::int64_t at) {
        return system.pwrite(fd, b, n, at);
    });
}

std::int32_t readAll(SystemCalls& system, int fd, char* bytes, std::size_t count,
                     std::int64_t offset) {
    return transferAll(bytes, count, offset, [&](char* b, std::size_t n, std::int64_t at) {
        return system.pread(fd, b, n, at);
    });
}

std::int32_t readPieces(SystemCalls& system, int fd, std::int64_t offset, std::int64_t count,
                        const std::function<std::int32_t(std::string_view)>& take) {
    // The buffer is the smaller of count and pieceBytes, so 600 KiB is read as 256, 256 and 88 KiB
    // through one 256 KiB buffer; a count of 0 reads nothing and gives 0.
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(count, pieceBytes));
    const std::unique_ptr<char[]> piece(new (std::nothrow) char[std::max<std::size_t>(size, 1)]);
    if (!piece)
        return errorcode::insufficientMemory;
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, pieceBytes));
        if (const std::int32_t code = readAll(system, fd, piece.get(), n, offset))
            return code;
        // An error from take ends the reading with that code, and later pieces are not read.
        if (const std::int32_t code = take(std::string_view(piece.get(), n)))
            return code;
        offset += static_cast<std::int64_t>(n);
        count -= static_cast<std::int64_t>(n);
    }
    return 0;
}

std::int32_t copyBytes(SystemCalls& system, int from, std::int64_t fromOffset, int to,
                       std::int64_t toOffset, std::int64_t count,
                       const std::function<void(std::string_view)>& seen) {
    return readPieces(system, from, fromOffset, count, [&](std::string_view piece) {
        // seen is shown each piece before it is written, so it sees the piece even when the write
        // then fails.
        if (seen)
            seen(piece);
        const std::int32_t code = writeAll(system, to, piece.data(), piece.size(), toOffset);
        toOffset += static_cast<std::int64_t>(piece.size());
        return code;
    });
}

} // namespace fr
