#include "engine/state/ErrorCodes.h"
#include "engine/system/SystemCalls.h"
#include "engine/system/SystemErrors.h"
#include "engine/textfile/LineFormat.h"
#include "engine/textfile/OpenFile.h"
#include "engine/textfile/ReadWindow.h"
#include "engine/textfile/TextFile.h"

#include <algorithm>
#include <cerrno>

// Reading lines: SET, NEXT and the held lines that a search-only scan counts in blocks.
namespace fr {

using namespace errorcode;

void TextFile::SET() {
    if (!openOrPost())
        return;
    file_->nextOffset = 0;
    file_->positioned = true;
    error_.clear();
}

void TextFile::readFailed(std::int32_t code) {
    file_->positioned = false;
    file_->hasLine = false;
    error_.post(code);
}

void TextFile::NEXT() {
    using namespace lineformat;
    if (!openOrPost())
        return;
    OpenFile& file = *file_;
    file.forgetLineFlags();
    const std::int64_t start = file.nextOffset;
    if (!file.positioned || start >= file.size) {
        readFailed(notAvailable);
        return;
    }
    ReadWindow::Bytes in;
    if (const std::int32_t code = window_->load(file.fd, start, storeLookahead, file.size, in)) {
        ASC.REGEL.clear();
        readFailed(code);
        return;
    }
    if (in.bytes.empty() || in.bytes.front() == endMark) {
        ASC.REGEL.clear();
        if (!in.bytes.empty() && start + 1 < file.size) {
            file.followsEndMark = true;
            file.tailOffset = start;
        }
        readFailed(notAvailable);
        return;
    }
    const StoreResult stored = storeLine(in.bytes, ASC.REGEL.data());
    std::int64_t taken = static_cast<std::int64_t>(stored.taken);
    std::size_t contentBytes = stored.end == StoreEnd::Terminated ? stored.taken - 2 : stored.taken;
    std::size_t skippedContent = 0;
    const bool atEnd = stored.taken == in.bytes.size() && in.isLast;
    if (stored.end != StoreEnd::Terminated && !atEnd)
        if (const std::int32_t code = skipLongLine(start, taken, skippedContent)) {
            ASC.REGEL.clear();
            readFailed(code);
            return;
        }
    contentBytes += skippedContent;
    file.cutByTabs = skippedContent > 0 && contentBytes <= lineWidth;
    file.tooLong = contentBytes > lineWidth;
    file.lineBytes = taken;
    file.nextOffset = start + taken;
    file.hasLine = true;
    error_.clear();
}

// A hole in a sparse file holds only NUL bytes; the bytes of one from `offset` on, 0 where
// data lies there or where the system cannot tell.
std::int64_t TextFile::holeAt(std::int64_t offset) {
    const off_t data = system_.seekData(file_->fd, offset);
    if (data < 0)
        return errno == ENXIO ? file_->size - offset : 0;
    return std::min<std::int64_t>(data, file_->size) - offset;
}

// Takes the rest of a line that did not fit the record, from `start` + `taken` up to its
// CR LF or Ctrl-Z. NUL bytes belong to the line, so a hole is stepped over unread. 0, or the
// code of a failed read.
std::int32_t TextFile::skipLongLine(std::int64_t start, std::int64_t& taken, std::size_t& content) {
    using namespace lineformat;
    ReadWindow::Bytes in;
    for (;;) {
        if (!window_->held(start + taken, 2, in)) {
            const std::int64_t hole = std::max<std::int64_t>(holeAt(start + taken), 0);
            taken += hole;
            content += static_cast<std::size_t>(hole);
            if (start + taken >= file_->size)
                return 0;
        }
        if (const std::int32_t code = window_->load(file_->fd, start + taken, 2, file_->size, in))
            return code;
        const SkipResult skipped = skipRestOfLine(in.bytes, in.isLast);
        taken += static_cast<std::int64_t>(skipped.taken);
        content += skipped.contentBytes;
        if (skipped.done || in.bytes.empty())
            return 0;
    }
}

bool TextFile::peekHeldLines(std::string_view& bytes, bool& isLast) {
    if (!file_ || !file_->positioned || file_->nextOffset >= file_->size)
        return false;
    ReadWindow::Bytes in;
    if (!window_->held(file_->nextOffset, 0, in) || in.bytes.empty())
        return false;
    bytes = in.bytes;
    isLast = in.isLast;
    return true;
}

void TextFile::skipPeekedLines(std::size_t bytes, std::size_t lastLineBytes) {
    if (!openOrPost())
        return;
    OpenFile& file = *file_;
    file.forgetLineFlags();
    file.lineBytes = static_cast<std::int64_t>(lastLineBytes);
    file.nextOffset += static_cast<std::int64_t>(bytes);
    file.hasLine = true;
    error_.clear();
}

} // namespace fr
