#include "engine/state/LineBuffer.h"

#include "engine/state/ErrorCodes.h"

#include <algorithm>
#include <limits>
#include <new>

namespace fr {

namespace {
// A larger file grows the buffer as std::string does, so a huge or sparse file's size
// never becomes one allocation.
constexpr std::size_t reservationLimit = 64 * 1024 * 1024;
constexpr std::size_t lineLimit = std::numeric_limits<std::int32_t>::max();
} // namespace

bool LineBuffer::add() {
    if (ends_.size() >= lineLimit)
        return false;
    const std::size_t formerSize = bytes_.size();
    try {
        bytes_.append(BUF.REGEL.clipped());
        ends_.push_back(bytes_.size());
        return true;
    } catch (const std::bad_alloc&) {
        bytes_.resize(formerSize);
        return false;
    }
}

void LineBuffer::reserve(std::size_t bytes) {
    try {
        bytes_.reserve(std::min(bytes, reservationLimit));
    } catch (const std::bad_alloc&) {
    }
}

void LineBuffer::fetch(std::int32_t n, ErrorState& error) {
    if (n < 1 || n > count()) {
        error.post(errorcode::entryNotFound);
        return;
    }
    const auto index = static_cast<std::size_t>(n - 1);
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    BUF.REGEL = std::string_view(bytes_).substr(begin, ends_[index] - begin);
    error.clear();
}

void LineBuffer::removeAll() {
    bytes_.clear();
    ends_.clear();
}

// Swapping with empty containers frees the storage without the allocation that
// shrink_to_fit may make.
void LineBuffer::release() {
    std::string().swap(bytes_);
    std::vector<std::uint64_t>().swap(ends_);
}

} // namespace fr
