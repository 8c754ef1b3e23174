/*
 * Mixes a byte stream into a 64-bit value eight bytes at a time, as little-endian words. add
 * carries an unfinished word across calls, so any split of the stream gives the same value, and
 * value folds in the leftover bytes and the length on a copy.
 */
#include "engine/commit/Checksum.h"

#include <bit>
#include <cstring>

namespace fr {

void Checksum::mix(std::uint64_t word) {
    state_ = (state_ ^ word) * 0x9e3779b97f4a7c15ull;
    state_ ^= state_ >> 31;
}

void Checksum::add(std::string_view bytes) {
    length_ += bytes.size();
    std::size_t at = 0;
    while (partialBytes_ != 0 && at < bytes.size()) {
        partial_ |= std::uint64_t{static_cast<unsigned char>(bytes[at++])} << (8 * partialBytes_);
        if (++partialBytes_ == 8) {
            mix(partial_);
            partial_ = 0;
            partialBytes_ = 0;
        }
    }
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        // Words are read as little-endian, as the bytes of a partial word are gathered.
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        mix(word);
    }
    for (; at < bytes.size(); ++at)
        partial_ |= std::uint64_t{static_cast<unsigned char>(bytes[at])} << (8 * partialBytes_++);
}

std::uint64_t Checksum::value() const {
    Checksum last = *this;
    // Leftover bytes fill at most the low 56 bits, so their count in bits 60 and up keeps one zero
    // byte apart from none.
    last.mix(last.partial_ ^ (std::uint64_t{last.partialBytes_} << 60));
    last.mix(length_);
    return last.state_;
}

} // namespace fr
