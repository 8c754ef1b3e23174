#include "engine/run/BlockScan.h"

#include "engine/run/ByteFrequency.h"
#include "engine/textfile/LineFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace fr {

namespace {

using namespace lineformat;

constexpr std::size_t chunkBytes = 64;

// One bit for each byte of a chunk.
struct ChunkMasks {
    std::uint64_t ends = 0;       // a CR followed by an LF
    std::uint64_t specials = 0;   // a tab or a Ctrl-Z
    std::uint64_t candidates = 0; // the key may start here
};

// A byte that compares equal to the key's character at `at` gives `value` when the bits in
// which the two such bytes differ are set: one OR and one comparison find both. A few other
// bytes may pass as well; candidates are checked anyway.
struct Probe {
    Probe() = default;
    Probe(std::size_t position, const std::array<std::uint8_t, 2>& bytes)
        : at(position), bits(static_cast<char>(bytes[0] ^ bytes[1])),
          value(static_cast<char>(bytes[0] | bytes[1])) {}

    std::size_t at = 0;
    char bits = 0;
    char value = 0;
};

// Two characters of the key that a candidate must have in place; none are looked for when
// `on` is false.
struct Probes {
    Probe first;
    Probe second;
    std::size_t keyLength = 0;
    bool on = false;
};

std::uint64_t bitsFrom(unsigned mask, unsigned part, unsigned width) {
    return static_cast<std::uint64_t>(mask) << (part * width);
}

// The bytes looked for, each in every lane of a vector; made once per block so that they
// stay in registers.
struct Sse2Bytes {
    explicit Sse2Bytes(const Probes& probes)
        : firstBits(_mm_set1_epi8(probes.first.bits)),
          firstValue(_mm_set1_epi8(probes.first.value)),
          secondBits(_mm_set1_epi8(probes.second.bits)),
          secondValue(_mm_set1_epi8(probes.second.value)), firstAt(probes.first.at),
          secondAt(probes.second.at), on(probes.on) {}

    ChunkMasks masks(const char* at) const {
        ChunkMasks masks;
        for (unsigned part = 0; part < chunkBytes / 16; ++part) {
            const char* p = at + part * 16;
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i ends = _mm_and_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(next, lf));
            const __m128i specials =
                _mm_or_si128(_mm_cmpeq_epi8(here, tabs), _mm_cmpeq_epi8(here, marks));
            masks.ends |= bitsFrom(static_cast<unsigned>(_mm_movemask_epi8(ends)), part, 16);
            masks.specials |=
                bitsFrom(static_cast<unsigned>(_mm_movemask_epi8(specials)), part, 16);
            if (!on)
                continue;
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + firstAt));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + secondAt));
            const __m128i candidates =
                _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(head, firstBits), firstValue),
                              _mm_cmpeq_epi8(_mm_or_si128(tail, secondBits), secondValue));
            masks.candidates |=
                bitsFrom(static_cast<unsigned>(_mm_movemask_epi8(candidates)), part, 16);
        }
        return masks;
    }

    const __m128i cr = _mm_set1_epi8(carriageReturn);
    const __m128i lf = _mm_set1_epi8(lineFeed);
    const __m128i tabs = _mm_set1_epi8(tab);
    const __m128i marks = _mm_set1_epi8(endMark);
    const __m128i firstBits, firstValue, secondBits, secondValue;
    const std::size_t firstAt, secondAt;
    const bool on;
};

struct Avx2Bytes {
    __attribute__((target("avx2"))) explicit Avx2Bytes(const Probes& probes)
        : firstBits(_mm256_set1_epi8(probes.first.bits)),
          firstValue(_mm256_set1_epi8(probes.first.value)),
          secondBits(_mm256_set1_epi8(probes.second.bits)),
          secondValue(_mm256_set1_epi8(probes.second.value)), firstAt(probes.first.at),
          secondAt(probes.second.at), on(probes.on) {}

    // The masks of 32 bytes, before they are gathered.
    struct Half {
        __m256i ends, specials, candidates;
    };

    __attribute__((target("avx2"))) Half half(const char* p) const {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        Half half{_mm256_and_si256(_mm256_cmpeq_epi8(here, cr), _mm256_cmpeq_epi8(next, lf)),
                  _mm256_or_si256(_mm256_cmpeq_epi8(here, tabs), _mm256_cmpeq_epi8(here, marks)),
                  _mm256_setzero_si256()};
        if (on) {
            const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + firstAt));
            const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + secondAt));
            half.candidates =
                _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(head, firstBits), firstValue),
                                 _mm256_cmpeq_epi8(_mm256_or_si256(tail, secondBits), secondValue));
        }
        return half;
    }

    __attribute__((target("avx2"))) static std::uint64_t joined(__m256i low, __m256i high) {
        return bitsFrom(static_cast<unsigned>(_mm256_movemask_epi8(low)), 0, 32) |
               bitsFrom(static_cast<unsigned>(_mm256_movemask_epi8(high)), 1, 32);
    }

    // Most chunks hold neither tab, Ctrl-Z nor candidate; their only masks are the line ends.
    __attribute__((target("avx2"))) ChunkMasks masks(const char* at) const {
        const Half low = half(at);
        const Half high = half(at + 32);
        ChunkMasks masks;
        masks.ends = joined(low.ends, high.ends);
        const __m256i rare = _mm256_or_si256(_mm256_or_si256(low.specials, low.candidates),
                                             _mm256_or_si256(high.specials, high.candidates));
        if (_mm256_testz_si256(rare, rare))
            return masks;
        masks.specials = joined(low.specials, high.specials);
        masks.candidates = joined(low.candidates, high.candidates);
        return masks;
    }

    const __m256i cr = _mm256_set1_epi8(carriageReturn);
    const __m256i lf = _mm256_set1_epi8(lineFeed);
    const __m256i tabs = _mm256_set1_epi8(tab);
    const __m256i marks = _mm256_set1_epi8(endMark);
    const __m256i firstBits, firstValue, secondBits, secondValue;
    const std::size_t firstAt, secondAt;
    const bool on;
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
        if (probing_ && (masks.specials | masks.candidates) == 0)
            takeLineEnds(base, masks.ends);
        else
            takeInOrder(base, masks);
        // No CR LF within lineWidth + 1 bytes of the line's start: the line is too long.
        if (whole && base + chunkBytes > lineStart_ + lineWidth)
            stopped_ = true;
    }

    BlockCount finish() {
        if (!stopped_ && isLast_ && lineStart_ < size_)
            endLine(size_, 0);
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

    // Only line ends, and candidates are all that a line is searched for: the lines that
    // start in the chunk are shorter than it and hold nothing to look at, so they are counted
    // together unless one of them starts too near the end of the bytes.
    void takeLineEnds(std::size_t base, std::uint64_t ends) {
        if (ends == 0)
            return;
        endLine(base + static_cast<std::size_t>(__builtin_ctzll(ends)), 2);
        const std::uint64_t rest = ends & (ends - 1);
        if (rest == 0 || stopped_)
            return;
        const std::uint64_t last = std::uint64_t{1} << (63 - __builtin_clzll(rest));
        const std::size_t lastStart =
            base + static_cast<std::size_t>(63 - __builtin_clzll(ends & ~last)) + 2;
        if (!mayStartLine(lastStart))
            return takeInOrder(base, {rest, 0, 0});
        const std::size_t next = base + static_cast<std::size_t>(63 - __builtin_clzll(last)) + 2;
        counted_.lines += __builtin_popcountll(rest);
        counted_.lastLineBytes = next - lastStart;
        counted_.taken = next;
        lineStart_ = next;
        stopped_ = next == size_ || !mayStartLine(next);
    }

    void special(std::size_t at) {
        if (data_[at] == endMark)
            stopped_ = true;
        else
            lineHasTab_ = true;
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
        if (lineHasTab_) {
            if (expandedWidth({line, length}) > lineWidth)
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
        counted_.lastLineBytes = next - lineStart_;
        counted_.taken = next;
        lineStart_ = next;
        lineHasTab_ = false;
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
    bool lineHasTab_ = false;
    std::int32_t lineMatches_ = 0;
    std::size_t matchFrom_ = 0;
};

// The chunks of a block; the last of them, which would run past the data, copied before
// zero bytes that no mask looks for.
template <typename Bytes>
BlockCount walkBlock(const LineRules& rules, const Probes& probes, std::string_view bytes,
                     bool isLast) {
    const Bytes looked(probes);
    LineWalk walk(rules, bytes, isLast);
    const std::size_t size = bytes.size();
    // A whole chunk is followed by data: for the key's last character, and for the LF after
    // a CR.
    const std::size_t keyReach = probes.on ? probes.keyLength - 1 : 0;
    const std::size_t reach = chunkBytes + std::max<std::size_t>(keyReach, 1);
    std::size_t base = 0;
    for (; base + reach <= size && !walk.stopped(); base += chunkBytes)
        walk.take(base, looked.masks(bytes.data() + base), true);
    if (walk.stopped() || base >= size)
        return walk.finish();
    std::array<char, 4 * chunkBytes> rest{};
    std::memcpy(rest.data(), bytes.data() + base, size - base);
    for (std::size_t from = 0; base + from < size && !walk.stopped(); from += chunkBytes) {
        ChunkMasks masks = looked.masks(rest.data() + from);
        // Only starts at which the whole key lies in the data.
        const std::size_t left = size - base - from;
        const std::size_t starts = left > keyReach ? left - keyReach : 0;
        if (starts < chunkBytes)
            masks.candidates &= (std::uint64_t{1} << starts) - 1;
        walk.take(base + from, masks, false);
    }
    return walk.finish();
}

__attribute__((target("avx2"), flatten)) BlockCount
walkBlockAvx2(const LineRules& rules, const Probes& probes, std::string_view bytes, bool isLast) {
    return walkBlock<Avx2Bytes>(rules, probes, bytes, isLast);
}

__attribute__((flatten)) BlockCount walkBlockSse2(const LineRules& rules, const Probes& probes,
                                                  std::string_view bytes, bool isLast) {
    return walkBlock<Sse2Bytes>(rules, probes, bytes, isLast);
}

// The position of the key whose character text holds least often, other than `besides`,
// among those that two bytes at most compare equal to; false when there is none.
bool rarestPosition(const KeyFinder& finder, std::size_t besides, std::size_t& position,
                    std::array<std::uint8_t, 2>& bytes) {
    std::uint32_t rarest = UINT32_MAX;
    for (std::size_t at = 0; at < finder.keyLength(); ++at) {
        std::array<std::uint8_t, 2> matching{};
        if (at == besides || !finder.bytesMatching(at, matching))
            continue;
        const std::uint32_t frequency =
            byteFrequency(matching[0]) +
            (matching[1] != matching[0] ? byteFrequency(matching[1]) : 0);
        if (frequency < rarest) {
            rarest = frequency;
            position = at;
            bytes = matching;
        }
    }
    return rarest != UINT32_MAX;
}

} // namespace

SimdLevel bestSimdLevel() {
    return __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Sse2;
}

BlockScanner::BlockScanner(const KeyFinder& finder, SimdLevel level)
    : finder_(finder), level_(level) {
    probing_ = !finder.keyHolds(carriageReturn) && !finder.keyHolds(lineFeed) &&
               rarestPosition(finder, SIZE_MAX, firstAt_, firstBytes_);
    if (probing_ && !rarestPosition(finder, firstAt_, secondAt_, secondBytes_)) {
        secondAt_ = firstAt_;
        secondBytes_ = firstBytes_;
    }
    tabsKeepMatches_ = !finder.keyHolds(tab) && !finder.keyHolds(' ');
}

BlockCount BlockScanner::count(std::string_view bytes, bool isLast) const {
    const LineRules rules{finder_, probing_, tabsKeepMatches_};
    Probes probes;
    if (probing_)
        probes = {Probe(firstAt_, firstBytes_), Probe(secondAt_, secondBytes_), finder_.keyLength(),
                  true};
    if (level_ == SimdLevel::Avx2)
        return walkBlockAvx2(rules, probes, bytes, isLast);
    return walkBlockSse2(rules, probes, bytes, isLast);
}

} // namespace fr
