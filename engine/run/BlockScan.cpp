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

// The two vector widths of the scan, which is written once with the compilers' vector
// operators and becomes AVX2 code where it is inlined into the AVX2 function. Vectors never
// cross a call by value, since code built without AVX passes 32 bytes differently.
struct Sse2 {
    using Vector = char __attribute__((vector_size(16)));

    static unsigned topBits(const Vector& v) {
        return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<const __m128i&>(v)));
    }
    static bool none(const Vector& v) { return topBits(v) == 0; }
};

struct Avx2 {
    using Vector = char __attribute__((vector_size(32)));

    __attribute__((target("avx2"))) static unsigned topBits(const Vector& v) {
        return static_cast<unsigned>(_mm256_movemask_epi8(reinterpret_cast<const __m256i&>(v)));
    }
    __attribute__((target("avx2"))) static bool none(const Vector& v) {
        const __m256i& bits = reinterpret_cast<const __m256i&>(v);
        return _mm256_testz_si256(bits, bits);
    }
};

// The bytes looked for, each in every lane of a vector (Vector{} + byte); made once per
// block so that they stay in registers. Always inlined, since clang's flatten reaches only
// the calls made directly.
template <typename Width> class ChunkBytes {
public:
    [[gnu::always_inline]] explicit ChunkBytes(const Probes& probes)
        : firstBits_(Vector{} + probes.first.bits), firstValue_(Vector{} + probes.first.value),
          secondBits_(Vector{} + probes.second.bits), secondValue_(Vector{} + probes.second.value),
          firstAt_(probes.first.at), secondAt_(probes.second.at), on_(probes.on) {}

    // Most chunks hold neither tab, Ctrl-Z nor candidate; their only masks are the line ends.
    [[gnu::always_inline]] ChunkMasks masks(const char* at) const {
        std::array<Part, parts> each;
        Vector rare{};
        ChunkMasks masks;
        for (unsigned part = 0; part < parts; ++part) {
            each[part] = look(at + part * width);
            masks.ends |= gathered(each[part].ends, part);
            rare |= each[part].specials | each[part].candidates;
        }
        if (Width::none(rare))
            return masks;
        for (unsigned part = 0; part < parts; ++part) {
            masks.specials |= gathered(each[part].specials, part);
            masks.candidates |= gathered(each[part].candidates, part);
        }
        return masks;
    }

private:
    using Vector = typename Width::Vector;
    static constexpr unsigned width = sizeof(Vector);
    static constexpr unsigned parts = chunkBytes / width;

    // The masks of one vector of bytes, before they are gathered.
    struct Part {
        Vector ends, specials, candidates;
    };

    [[gnu::always_inline]] Part look(const char* p) const {
        Vector here, next;
        std::memcpy(&here, p, width);
        std::memcpy(&next, p + 1, width);
        Part part{(here == cr_) & (next == lf_), (here == tabs_) | (here == marks_), Vector{}};
        if (on_) {
            Vector head, tail;
            std::memcpy(&head, p + firstAt_, width);
            std::memcpy(&tail, p + secondAt_, width);
            part.candidates =
                ((head | firstBits_) == firstValue_) & ((tail | secondBits_) == secondValue_);
        }
        return part;
    }

    static std::uint64_t gathered(const Vector& mask, unsigned part) {
        return bitsFrom(Width::topBits(mask), part, width);
    }

    const Vector cr_ = Vector{} + carriageReturn;
    const Vector lf_ = Vector{} + lineFeed;
    const Vector tabs_ = Vector{} + tab;
    const Vector marks_ = Vector{} + endMark;
    const Vector firstBits_, firstValue_, secondBits_, secondValue_;
    const std::size_t firstAt_, secondAt_;
    const bool on_;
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
    return walkBlock<ChunkBytes<Avx2>>(rules, probes, bytes, isLast);
}

__attribute__((flatten)) BlockCount walkBlockSse2(const LineRules& rules, const Probes& probes,
                                                  std::string_view bytes, bool isLast) {
    return walkBlock<ChunkBytes<Sse2>>(rules, probes, bytes, isLast);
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
