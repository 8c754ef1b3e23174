#pragma once

#include "engine/run/KeyFinder.h"
#include "engine/run/LeanLines.h"
#include "engine/textfile/LineFormat.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fr::blockscan {

using namespace lineformat;

// One bit for each byte of a chunk.
struct ChunkMasks {
    std::uint64_t ends = 0;       // a CR followed by an LF
    std::uint64_t specials = 0;   // a tab or a Ctrl-Z
    std::uint64_t candidates = 0; // the key may start here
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

    LeanLines lean() const {
        LeanLines lean;
        lean.open(lineStart_, lineTabs_, lineMatches_);
        lean.plain.lines = counted_.lines;
        lean.matches = counted_.matches + lineMatches_;
        lean.matchFrom = matchFrom_;
        lean.usable = probing_ && (tabsKeepMatches_ || lineTabs_ == 0);
        lean.tabsAllowed = tabsKeepMatches_;
        return lean;
    }
    void resume(const LeanLines& lean) {
        if (lean.plain.lines != counted_.lines)
            lastLineStart_ = lastStartBefore(lean.plain.lineStart() - 2);
        lineStart_ = lean.plain.lineStart();
        lineTabs_ = lean.plain.openTabs();
        lineMatches_ = lean.openMatches();
        counted_.lines = lean.plain.lines;
        counted_.matches = lean.matches - lineMatches_;
        matchFrom_ = lean.matchFrom;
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

    // Where the line that ends with the CR at `end` starts: behind the last CR LF before it, or
    // at the open line's start.
    std::size_t lastStartBefore(std::size_t end) const {
        for (std::size_t at = end; at >= lineStart_ + 2; --at)
            if (data_[at - 2] == carriageReturn && data_[at - 1] == lineFeed)
                return at;
        return lineStart_;
    }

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
