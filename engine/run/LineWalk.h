#pragma once

#include "engine/run/KeyFinder.h"
#include "engine/textfile/LineFormat.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fr::blockscan {

using namespace lineformat;

constexpr std::size_t chunkBytes = 64;

// One bit for each byte of a chunk.
struct ChunkMasks {
    std::uint64_t ends = 0;       // a CR followed by an LF
    std::uint64_t specials = 0;   // a tab or a Ctrl-Z
    std::uint64_t candidates = 0; // the key may start here
};

// The lines of chunks that hold nothing but line ends and tabs, counted together in
// registers.
struct QuietLines {
    std::size_t lineStart = 0;
    std::int32_t lines = 0;
    bool plain = true;        // the open line holds no match, which its end would look at
    bool tabsAllowed = false; // no tab can change a match, so a tab only widens its line
    std::size_t openTabs = 0; // in the open line
    // The last chunk with line ends, and where its first line started: enough to tell where
    // the last line counted starts.
    std::uint64_t lastEnds = 0;
    std::size_t lastEndsBase = 0;
    std::size_t startBefore = 0;

    // Counts the lines that end in the chunk at `base`; false, with nothing counted, when one
    // of them may not fit: the line open at its start is too long, or a line holds tabs that
    // may carry it past the record.
    [[gnu::always_inline]] bool take(std::size_t base, std::uint64_t ends, std::uint64_t tabs) {
        // The open line ends at the chunk's first CR LF, or runs on past the chunk.
        const auto first = static_cast<unsigned>(std::countr_zero(ends));
        if (base + first - lineStart > lineWidth)
            return false;
        if ((tabs | openTabs) != 0 && !tabsFit(base, ends, tabs, first))
            return false;
        if (ends == 0)
            return true;
        startBefore = lineStart;
        lastEnds = ends;
        lastEndsBase = base;
        lineStart = base + static_cast<std::size_t>(std::bit_width(ends)) + 1;
        lines += std::popcount(ends);
        return true;
    }

    std::size_t lastLineStart() const {
        const std::uint64_t before = lastEnds ^ std::bit_floor(lastEnds);
        return before != 0 ? lastEndsBase + static_cast<std::size_t>(std::bit_width(before)) + 1
                           : startBefore;
    }

private:
    // Whether every line with tabs surely fits with each tab taken as eight characters; keeps
    // the tabs of the line left open. A line that starts and ends in the chunk is shorter
    // than 64 bytes, so 27 tabs in the chunk fit in any of them.
    bool tabsFit(std::size_t base, std::uint64_t ends, std::uint64_t tabs, unsigned first) {
        const std::uint64_t inOpen = first == 64 ? tabs : tabs & ((std::uint64_t{1} << first) - 1);
        const std::size_t openWidth =
            base + first - lineStart +
            7 * (openTabs + static_cast<std::size_t>(std::popcount(inOpen)));
        if (openWidth > lineWidth)
            return false;
        if (ends == 0) {
            openTabs += static_cast<std::size_t>(std::popcount(inOpen));
            return true;
        }
        const auto nextStart = static_cast<unsigned>(std::bit_width(ends)) + 1;
        const std::uint64_t inNext = nextStart >= 64 ? 0 : tabs >> nextStart;
        if (std::popcount(tabs ^ inOpen) - std::popcount(inNext) > 27)
            return false;
        openTabs = static_cast<std::size_t>(std::popcount(inNext));
        return true;
    }
};

struct LineRules {
    const KeyFinder& finder;
    bool probing;
    bool tabsKeepMatches;
};

// Walks the lines of one block, chunk by chunk, in the order of the bytes.
class LineWalk {
public:
    LineWalk(const LineRules& rules, std::string_view bytes, bool isLast)
        : finder_(rules.finder), probing_(rules.probing), tabsKeepMatches_(rules.tabsKeepMatches),
          data_(bytes.data()), size_(bytes.size()), isLast_(isLast) {
        stopped_ = size_ == 0 || !mayStartLine(0);
    }

    bool stopped() const { return stopped_; }

    // Takes the chunk at `base` with its masks; `whole` when the byte after it is data too.
    void take(std::size_t base, const ChunkMasks& masks, bool whole) {
        takeInOrder(base, masks);
        // No CR LF within lineWidth + 1 bytes of the line's start: the line is too long.
        if (whole && base + chunkBytes > lineStart_ + lineWidth)
            stopped_ = true;
    }

    QuietLines quiet() const {
        QuietLines quiet;
        quiet.lineStart = lineStart_;
        quiet.lines = counted_.lines;
        quiet.plain = lineMatches_ == 0 && (tabsKeepMatches_ || lineTabs_ == 0);
        quiet.tabsAllowed = tabsKeepMatches_;
        quiet.openTabs = lineTabs_;
        quiet.startBefore = lastLineStart_;
        return quiet;
    }
    void resume(const QuietLines& quiet) {
        lineStart_ = quiet.lineStart;
        lineTabs_ = quiet.openTabs;
        lastLineStart_ = quiet.lastLineStart();
        counted_.lines = quiet.lines;
    }

    BlockCount finish() {
        if (!stopped_ && isLast_ && lineStart_ < size_)
            endLine(size_, 0);
        counted_.taken = lineStart_;
        counted_.lastLineBytes = lineStart_ - lastLineStart_;
        return counted_;
    }

private:
    bool mayStartLine(std::size_t at) const { return isLast_ || at + storeLookahead <= size_; }

    // Line ends, tabs, Ctrl-Zs and candidates, one by one from the left.
    void takeInOrder(std::size_t base, const ChunkMasks& masks) {
        for (std::uint64_t events = masks.ends | masks.specials | masks.candidates;
             events != 0 && !stopped_; events &= events - 1) {
            const std::uint64_t bit = events & (~events + 1);
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(events));
            if ((masks.specials & bit) != 0)
                special(at);
            else if ((masks.ends & bit) != 0)
                endLine(at, 2);
            if ((masks.candidates & bit) != 0 && !stopped_)
                candidate(at);
        }
    }

    void special(std::size_t at) {
        if (data_[at] == endMark)
            stopped_ = true;
        else
            ++lineTabs_;
    }

    void candidate(std::size_t at) {
        if (at >= matchFrom_ && finder_.matchesAt(data_, at)) {
            ++lineMatches_;
            matchFrom_ = at + finder_.keyLength();
        }
    }

    // The matches of the line that ends at `contentEnd`; false when it does not fit.
    bool countLine(std::size_t contentEnd, std::int32_t& matches) const {
        const char* line = data_ + lineStart_;
        const std::size_t length = contentEnd - lineStart_;
        if (length > lineWidth)
            return false;
        std::array<std::uint16_t, lineWidth> starts;
        matches = lineMatches_;
        if (lineTabs_ != 0) {
            // A tab adds at most seven spaces.
            if (length + 7 * lineTabs_ > lineWidth && expandedWidth({line, length}) > lineWidth)
                return false;
            if (probing_ && tabsKeepMatches_)
                return true;
            std::array<char, lineWidth> record;
            storeLine({line, size_ - lineStart_}, record.data());
            matches = static_cast<std::int32_t>(finder_.findAll(
                record.data(), clippedLength({record.data(), lineWidth}), starts.data()));
        } else if (!probing_) {
            matches = static_cast<std::int32_t>(
                finder_.findAll(line, length, size_ - lineStart_, starts.data()));
        }
        return true;
    }

    void endLine(std::size_t contentEnd, std::size_t terminator) {
        std::int32_t matches = 0;
        if (!countLine(contentEnd, matches)) {
            stopped_ = true;
            return;
        }
        const std::size_t next = contentEnd + terminator;
        ++counted_.lines;
        counted_.matches += matches;
        lastLineStart_ = lineStart_;
        lineStart_ = next;
        lineTabs_ = 0;
        lineMatches_ = 0;
        stopped_ = next == size_ || !mayStartLine(next);
    }

    // Copied, so that they stay in registers while the walk's own fields change.
    const KeyFinder& finder_;
    const bool probing_;
    const bool tabsKeepMatches_;
    const char* data_;
    std::size_t size_;
    bool isLast_;
    bool stopped_ = false;
    BlockCount counted_;
    std::size_t lineStart_ = 0;
    std::size_t lastLineStart_ = 0;
    std::size_t lineTabs_ = 0;
    std::int32_t lineMatches_ = 0;
    std::size_t matchFrom_ = 0;
};

} // namespace fr::blockscan
