#include "engine/run/BlockScan.h"

#include "engine/run/ByteFrequency.h"
#include "engine/run/LineWalk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace fr {

namespace {

using namespace blockscan;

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
    const KeyFinder* finder = nullptr;
    std::size_t keyLength = 0;
    bool on = false;

    bool folded() const { return (first.bits | second.bits) != 0; }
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
    static int countBits(std::uint64_t bits) { return countFewBits(bits); }
    // Adds to `found` the bytes of `here` that are a tab or a Ctrl-Z.
    static void addTabsAndMarks(const Vector& here, Vector& found) {
        found |= (here == Vector{} + tab) | (here == Vector{} + endMark);
    }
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
    __attribute__((target("avx2"))) static int countBits(std::uint64_t bits) {
        return std::popcount(bits);
    }
    // One shuffle and one comparison: a byte below 128 is looked up by its low four bits in
    // a table that holds a tab at 9, a Ctrl-Z at 10 and 0xFF elsewhere, and must find itself.
    __attribute__((target("avx2"))) static void addTabsAndMarks(const Vector& here, Vector& found) {
        const __m256i table =
            _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, tab, endMark, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, tab, endMark, -1, -1, -1, -1, -1);
        const __m256i bytes = reinterpret_cast<const __m256i&>(here);
        const __m256i same = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes);
        found |= reinterpret_cast<const Vector&>(same);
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
        return on_ ? masks<true, true>(at) : masks<true, false>(at);
    }
    // With `folded` false, each probe is one byte; with `probed` false, no candidates.
    template <bool folded, bool probed>
    [[gnu::always_inline]] ChunkMasks masks(const char* at) const {
        ChunkMasks masks;
        if (!plain<folded, probed>(at, masks.ends))
            marks<folded, probed>(at, masks);
        return masks;
    }

    // Whether the chunk at `at` holds nothing but line ends, which it gives as `ends`.
    template <bool folded, bool probed>
    [[gnu::always_inline]] bool plain(const char* at, std::uint64_t& ends) const {
        Vector rare{};
        std::uint64_t found = 0;
        for (unsigned part = 0; part < parts; ++part) {
            const char* p = at + part * width;
            Vector here, next;
            std::memcpy(&here, p, width);
            std::memcpy(&next, p + 1, width);
            found |= gathered((here == cr_) & (next == lf_), part);
            Width::addTabsAndMarks(here, rare);
            if constexpr (probed)
                candidates<folded>(p, rare);
        }
        ends = found;
        return Width::none(rare);
    }

    // Adds to `masks` the tabs and Ctrl-Zs of the chunk at `at`, and its candidates.
    template <bool folded, bool probed>
    [[gnu::always_inline]] void marks(const char* at, ChunkMasks& masks) const {
        for (unsigned part = 0; part < parts; ++part) {
            const char* p = at + part * width;
            Vector here;
            std::memcpy(&here, p, width);
            Vector specials{}, found{};
            Width::addTabsAndMarks(here, specials);
            if constexpr (probed)
                candidates<folded>(p, found);
            masks.specials |= gathered(specials, part);
            masks.candidates |= gathered(found, part);
        }
    }

private:
    using Vector = typename Width::Vector;
    static constexpr unsigned width = sizeof(Vector);
    static constexpr unsigned parts = chunkBytes / width;

    // Where the key may start among the bytes at `p`, added to `found`.
    template <bool folded>
    [[gnu::always_inline]] void candidates(const char* p, Vector& found) const {
        Vector head, tail;
        std::memcpy(&head, p + firstAt_, width);
        std::memcpy(&tail, p + secondAt_, width);
        if constexpr (folded) {
            head |= firstBits_;
            tail |= secondBits_;
        }
        found |= (head == firstValue_) & (tail == secondValue_);
    }

    static std::uint64_t gathered(const Vector& mask, unsigned part) {
        return bitsFrom(Width::topBits(mask), part, width);
    }

    const Vector cr_ = Vector{} + carriageReturn;
    const Vector lf_ = Vector{} + lineFeed;
    const Vector firstBits_, firstValue_, secondBits_, secondValue_;
    const std::size_t firstAt_, secondAt_;
    const bool on_;
};

// The candidates at which the key lies, each searched from behind the match before it.
std::uint64_t matchesAmong(const KeyFinder& finder, const char* chunk, std::uint64_t candidates,
                           std::size_t& matchFrom, std::size_t base) {
    std::uint64_t found = 0;
    for (; candidates != 0; candidates &= candidates - 1) {
        const auto bit = static_cast<unsigned>(std::countr_zero(candidates));
        if (base + bit >= matchFrom && finder.matchesAt(chunk, bit)) {
            found |= std::uint64_t{1} << bit;
            matchFrom = base + bit + finder.keyLength();
        }
    }
    return found;
}

// Whether a tab or a Ctrl-Z of the chunk at `chunk` is a Ctrl-Z.
bool holdsEndMark(const char* chunk, std::uint64_t specials) {
    for (; specials != 0; specials &= specials - 1)
        if (chunk[std::countr_zero(specials)] == endMark)
            return true;
    return false;
}

// Takes the chunk at `base` that holds candidates, and tabs or Ctrl-Zs at `specials`; false,
// with nothing taken, when it holds a Ctrl-Z, a tab that may change a match or a line that may
// not fit. Kept out of the loop, so that the loop keeps its lines in registers.
[[gnu::noinline]] bool takeCandidateChunk(const KeyFinder& finder, const char* chunk,
                                          std::size_t base, std::uint64_t ends,
                                          std::uint64_t specials, std::uint64_t candidates,
                                          LeanLines& lean) {
    if (specials != 0 && (!lean.tabsAllowed || holdsEndMark(chunk, specials)))
        return false;
    std::size_t matchFrom = lean.matchFrom;
    const std::uint64_t found = matchesAmong(finder, chunk, candidates, matchFrom, base);
    if (!lean.take(base, ends, specials, found))
        return false;
    lean.matchFrom = matchFrom;
    return true;
}

// Takes the chunks from `base` on, up to `end`, whose lines surely fit and hold no Ctrl-Z, nor
// a tab that may change a match; returns the base of the first that it leaves.
template <typename Width, bool folded>
[[gnu::always_inline]] inline std::size_t takeLeanChunks(const Probes& probes, const char* data,
                                                         std::size_t base, std::size_t end,
                                                         LeanLines& lean) {
    const ChunkBytes<Width> looked(probes);
    const bool tabsAllowed = lean.tabsAllowed;
    // In the loop the lines' positions are addresses, so that it needs no index besides its
    // pointer.
    const auto origin = reinterpret_cast<std::uintptr_t>(data);
    PlainLines plain = lean.plain;
    plain.move(origin);
    const char* const stop = data + end;
    const char* chunk = data + base;
    for (; chunk < stop; chunk += chunkBytes) {
        const auto at = reinterpret_cast<std::uintptr_t>(chunk);
        ChunkMasks masks;
        if (looked.template plain<folded, true>(chunk, masks.ends)) {
            if (!plain.template take<Width::countBits>(at, masks.ends))
                break;
            continue;
        }
        looked.template marks<folded, true>(chunk, masks);
        if (masks.candidates == 0) {
            if (!tabsAllowed || holdsEndMark(chunk, masks.specials) ||
                !plain.template takeWithTabs<Width::countBits>(at, masks.ends, masks.specials))
                break;
            continue;
        }
        lean.plain = plain;
        lean.plain.move(-origin);
        const bool taken = takeCandidateChunk(*probes.finder, chunk, at - origin, masks.ends,
                                              masks.specials, masks.candidates, lean);
        plain = lean.plain;
        plain.move(origin);
        if (!taken)
            break;
    }
    plain.move(-origin);
    lean.plain = plain;
    return static_cast<std::size_t>(chunk - data);
}

__attribute__((target("avx2"), noinline)) std::size_t
takeLeanChunksAvx2(const Probes& probes, const char* data, std::size_t base, std::size_t end,
                   LeanLines& lean) {
    if (probes.folded())
        return takeLeanChunks<Avx2, true>(probes, data, base, end, lean);
    return takeLeanChunks<Avx2, false>(probes, data, base, end, lean);
}

[[gnu::noinline]] std::size_t takeLeanChunksSse2(const Probes& probes, const char* data,
                                                 std::size_t base, std::size_t end,
                                                 LeanLines& lean) {
    if (probes.folded())
        return takeLeanChunks<Sse2, true>(probes, data, base, end, lean);
    return takeLeanChunks<Sse2, false>(probes, data, base, end, lean);
}

// The chunks of a block; the last of them, which would run past the data, copied before
// zero bytes that no mask looks for.
template <typename Bytes, auto takeLean>
BlockCount walkBlock(const LineRules& rules, const Probes& probes, std::string_view bytes,
                     bool isLast) {
    const Bytes looked(probes);
    LineWalk walk(rules, bytes, isLast);
    const std::size_t size = bytes.size();
    // A whole chunk is followed by data: for the key's last character, and for the LF after
    // a CR.
    const std::size_t keyReach = probes.on ? probes.keyLength - 1 : 0;
    const std::size_t reach = chunkBytes + std::max<std::size_t>(keyReach, 1);
    // The chunks whose lines may be counted together: no line that starts in one (at most two
    // bytes past it) starts too near the end of the bytes.
    const std::size_t lastStart = chunkBytes + 2 + (isLast ? 0 : storeLookahead);
    const std::size_t wholeEnd = size >= reach ? size - reach + 1 : 0;
    const std::size_t leanEnd =
        rules.probing ? std::min(wholeEnd, size - std::min(size, lastStart)) : 0;
    std::size_t base = 0;
    LeanLines lean = walk.lean();
    while (base < wholeEnd && !walk.stopped()) {
        if (lean.usable)
            base = takeLean(probes, bytes.data(), base, leanEnd, lean);
        if (base >= wholeEnd)
            break;
        walk.resume(lean);
        walk.take(base, looked.masks(bytes.data() + base), true);
        lean = walk.lean();
        base += chunkBytes;
    }
    walk.resume(lean);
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
    return walkBlock<ChunkBytes<Avx2>, takeLeanChunksAvx2>(rules, probes, bytes, isLast);
}

__attribute__((flatten)) BlockCount walkBlockSse2(const LineRules& rules, const Probes& probes,
                                                  std::string_view bytes, bool isLast) {
    return walkBlock<ChunkBytes<Sse2>, takeLeanChunksSse2>(rules, probes, bytes, isLast);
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
        probes = {Probe(firstAt_, firstBytes_), Probe(secondAt_, secondBytes_), &finder_,
                  finder_.keyLength(), true};
    if (level_ == SimdLevel::Avx2)
        return walkBlockAvx2(rules, probes, bytes, isLast);
    return walkBlockSse2(rules, probes, bytes, isLast);
}

} // namespace fr
