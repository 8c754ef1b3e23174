#pragma once

#include "engine/run/KeyFinder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fr {

/// The vector instructions that a block is scanned with.
enum class SimdLevel { Sse2, Avx2 };

/// The widest level that this processor runs.
SimdLevel bestSimdLevel();

/// What counting the leading lines of a block gave.
struct BlockCount {
    std::size_t taken = 0;         ///< bytes of the lines counted, their CR LF included
    std::size_t lastLineBytes = 0; ///< bytes of the last of them
    std::int32_t lines = 0;
    std::int32_t matches = 0;
};

/// Counts the matches of a key in whole blocks of a file's bytes. One pass over a block finds
/// the line ends, the tabs, the Ctrl-Zs and the places where the key may start (where two of
/// its characters are in place); a line is looked at closely only where one of those asks
/// for it.
class BlockScanner {
public:
    /// `finder` must outlive the scanner.
    explicit BlockScanner(const KeyFinder& finder, SimdLevel level = bestSimdLevel());

    /// The lines at the start of `bytes` and their matches, counted as storing each line in
    /// its record and searching that would count them, up to the first line that reading
    /// must take by itself: one that holds a Ctrl-Z, one that does not fit the record (in the
    /// file or with its tabs expanded), one not ended within `bytes` (by CR LF, or by the end
    /// of the data when `isLast`), or, unless `isLast`, one that starts fewer than
    /// storeLookahead bytes before the end of `bytes`.
    BlockCount count(std::string_view bytes, bool isLast) const;

private:
    const KeyFinder& finder_;
    SimdLevel level_;
    // Where the key may start is known from the bytes that two of its characters, the
    // rarest in text, compare equal to, and a match never holds a CR or LF; else every line
    // is searched.
    bool probing_ = false;
    std::size_t firstAt_ = 0;
    std::size_t secondAt_ = 0;
    std::array<std::uint8_t, 2> firstBytes_{};
    std::array<std::uint8_t, 2> secondBytes_{};
    // No match holds a tab or a space, so the spaces a tab becomes never take part.
    bool tabsKeepMatches_ = false;
};

} // namespace fr
