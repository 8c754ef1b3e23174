#pragma once

#include "engine/text/LineRecord.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace fr::blockscan {

constexpr std::size_t chunkBytes = 64;

// std::popcount, which is a library call where the processor may lack the instruction; for
// masks with few bits, such as a chunk's line ends, tabs or matches.
inline int countFewBits(std::uint64_t bits) {
    int count = 0;
    for (; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

// The lines counted in a stretch of chunks, kept in registers while the chunks hold nothing
// but line ends, or tabs that only widen their lines.
struct PlainLines {
    // The furthest byte at which the open line's CR surely keeps it within its record.
    std::size_t limit = lineWidth;
    std::int32_t lines = 0;
    // While the limit is `widenedLimit`, the open line's tabs have moved it `widened`
    // positions (seven a tab, at most lineWidth) nearer its start. No line of 33 tabs or more
    // fits, each taking its own stop of 8.
    std::size_t widenedLimit = SIZE_MAX;
    std::size_t widened = 0;

    std::size_t openWidened() const { return limit == widenedLimit ? widened : 0; }
    std::size_t lineStart() const { return limit + openWidened() - lineWidth; }
    /// At least the number of the open line's tabs, or 37 when they may be more.
    std::size_t openTabs() const { return (openWidened() + 6) / 7; }

    void open(std::size_t start, std::size_t tabs) { widen(start, std::min(7 * tabs, lineWidth)); }
    // Adds `offset` to every position, modulo 2 to the 64.
    void move(std::uintptr_t offset) {
        limit += offset;
        widenedLimit += offset;
    }

    // Counts the lines that end in a chunk with nothing else to look at; false, with nothing
    // counted, when the open line may not fit. `countBits` is std::popcount, or countFewBits
    // where the processor may lack the instruction.
    template <int countBits(std::uint64_t)>
    [[gnu::always_inline]] bool take(std::size_t base, std::uint64_t ends) {
        if (base + chunkBytes > limit && base + firstBit(ends) > limit)
            return false;
        lines += countBits(ends);
        if (ends != 0)
            limit = base + lastBit(ends) + 2 + lineWidth;
        return true;
    }

    // As take, for a chunk with tabs, each of its lines taken to hold all of them.
    template <int countBits(std::uint64_t) = countFewBits>
    [[gnu::always_inline]] bool takeWithTabs(std::size_t base, std::uint64_t ends,
                                             std::uint64_t tabs) {
        const auto width = 7 * static_cast<std::size_t>(countBits(tabs));
        if (base + firstBit(ends) + width > limit)
            return false;
        if (ends == 0) {
            widen(lineStart(), openWidened() + width);
            return true;
        }
        // A line that starts and ends in the chunk is shorter than 64 bytes.
        if (width > lineWidth - (chunkBytes - 1))
            return false;
        lines += countBits(ends);
        widen(base + lastBit(ends) + 2, width);
        return true;
    }

private:
    static std::size_t firstBit(std::uint64_t ends) {
        return static_cast<std::size_t>(std::countr_zero(ends));
    }
    // Of a mask with a bit set.
    static std::size_t lastBit(std::uint64_t ends) {
        return 63 ^ static_cast<unsigned>(std::countl_zero(ends));
    }

    void widen(std::size_t start, std::size_t width) {
        limit = start + lineWidth - width;
        widenedLimit = limit;
        widened = width;
    }
};

// The lines of a stretch of chunks and their matches. A chunk with nothing but line ends
// costs a popcount and one bound; one with tabs a bound that takes all of them for each of its
// lines; one with matches, found in place, a note of those in the line left open. A chunk
// that may hold a line that does not fit is left to the line walk.
struct LeanLines {
    PlainLines plain;
    std::int32_t matches = 0; // those of the open line included
    std::size_t matchFrom = 0;
    bool usable = true;       // the open line may be taken here
    bool tabsAllowed = false; // no tab can change a match, so a tab only widens its line
    // The matches of the open line while it is the one that started at `matchedLine`.
    std::size_t matchedLine = SIZE_MAX;
    std::int32_t matchedInLine = 0;

    std::int32_t openMatches() const {
        return matchedLine == plain.lineStart() ? matchedInLine : 0;
    }

    void open(std::size_t start, std::size_t tabs, std::int32_t lineMatches) {
        plain.open(start, tabs);
        matchedLine = start;
        matchedInLine = lineMatches;
    }

    // As PlainLines::takeWithTabs, for a chunk where the key lies at `found` (one bit for each
    // start).
    bool take(std::size_t base, std::uint64_t ends, std::uint64_t tabs, std::uint64_t found) {
        const std::int32_t before = openMatches();
        if (!plain.takeWithTabs(base, ends, tabs))
            return false;
        matches += countFewBits(found);
        const std::size_t next = plain.lineStart();
        const std::uint64_t inOpen = ends == 0 ? found
                                     : next - base >= 64
                                         ? 0
                                         : found & (~std::uint64_t{0} << (next - base));
        matchedLine = next;
        matchedInLine = countFewBits(inOpen) + (ends == 0 ? before : 0);
        return true;
    }
};

} // namespace fr::blockscan
