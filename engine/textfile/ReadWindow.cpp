/*
 * Reads a file through one buffer of capacity + 1 bytes. load first tries held, which serves the
 * request from the bytes already buffered. Otherwise load refills the buffer from the asked offset
 * and checks the file's length against the caller's end.
 */
#include "engine/textfile/ReadWindow.h"

#include "engine/state/ErrorCodes.h"
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"

#include <algorithm>
#include <cerrno>

namespace fr {

ReadWindow::ReadWindow(SystemCalls& system, std::size_t capacity)
    : system_(system), capacity_(capacity), buffer_(new char[capacity + 1]) {}

void ReadWindow::clear() {
    start_ = 0;
    length_ = 0;
    holdsEnd_ = false;
}

std::int32_t ReadWindow::load(int fd, std::int64_t offset, std::size_t need, std::int64_t end,
                              Bytes& out) {
    if (held(offset, need, out))
        return 0;
    clear();
    start_ = offset;
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(capacity_, std::max<std::int64_t>(end - offset, 0)));
    // Where the window reaches the end, one byte more tells whether the file goes on.
    const std::size_t asked =
        offset + static_cast<std::int64_t>(wanted) >= end ? wanted + 1 : wanted;
    // For example, with end 100 and offset 0, wanted is 100 and asked is 101. If the file still
    // holds 150 bytes, up to 101 come back, length_ exceeds wanted and 89 is returned.
    while (length_ < wanted) {
        const ssize_t got =
            system_.pread(fd, buffer_.get() + length_, asked - length_, offset + length_);
        // An interrupted read is retried and loses nothing.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const std::int32_t code = codeOfLastError();
            clear();
            return code;
        }
        // The file ended early; the length check below reports it.
        if (got == 0)
            break;
        length_ += static_cast<std::size_t>(got);
    }
    if (length_ != wanted) {
        clear();
        return errorcode::changedMeanwhile;
    }
    holdsEnd_ = offset + static_cast<std::int64_t>(length_) >= end;
    out.bytes = std::string_view(buffer_.get(), length_);
    out.isLast = holdsEnd_;
    return 0;
}

bool ReadWindow::held(std::int64_t offset, std::size_t need, Bytes& out) const {
    const std::int64_t heldEnd = start_ + static_cast<std::int64_t>(length_);
    // Bytes that lie short of the end are not enough unless need of them are held; bytes up to the
    // end always are.
    if (offset < start_ || offset > heldEnd ||
        (!holdsEnd_ && heldEnd - offset < static_cast<std::int64_t>(need)))
        return false;
    const auto skip = static_cast<std::size_t>(offset - start_);
    out.bytes = std::string_view(buffer_.get() + skip, length_ - skip);
    out.isLast = holdsEnd_;
    return true;
}

} // namespace fr
