#pragma once

#include <cstdint>
#include <string_view>

namespace fr {

/// A 64-bit checksum of a stream of bytes, taken eight bytes at a time, that tells a
/// journal written in full from one a crash cut short. Not for protection against tampering.
class Checksum {
public:
    /// Adds the next bytes of the stream; pieces may be of any length.
    void add(std::string_view bytes);
    /// The checksum of all bytes added so far.
    std::uint64_t value() const;

private:
    void mix(std::uint64_t word);

    std::uint64_t state_ = 0x6a09e667f3bcc908ull;
    std::uint64_t partial_ = 0; ///< bytes of a word not yet complete
    unsigned partialBytes_ = 0;
    std::uint64_t length_ = 0;
};

} // namespace fr
