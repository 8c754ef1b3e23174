#include "engine/run/BlockScan.h"

#include "engine/run/ByteFrequency.h"
#include "engine/run/LineWalk.h"

#include <algorithm>
#include <array>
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

    // Whether the chunk at `at` holds nothing but line ends, which it then gives as `ends`;
    // only for a scan that looks for candidates. With `folded` false, each probe is one
    // byte.
    template <bool folded>
    [[gnu::always_inline]] bool quiet(const char* at, std::uint64_t& ends) const {
        Vector rare{};
        std::uint64_t found = 0;
        for (unsigned part = 0; part < parts; ++part) {
            const char* p = at + part * width;
            Vector here, next;
            std::memcpy(&here, p, width);
            std::memcpy(&next, p + 1, width);
            found |= gathered((here == cr_) & (next == lf_), part);
            rare |= (here == tabs_) | (here == marks_);
            candidates<folded>(p, rare);
        }
        ends = found;
        return Width::none(rare);
    }

    // Whether the chunk at `at` holds neither a Ctrl-Z nor a candidate; its tabs go to `tabs`.
    template <bool folded>
    [[gnu::always_inline]] bool onlyTabs(const char* at, std::uint64_t& tabs) const {
        Vector loud{};
        std::uint64_t found = 0;
        for (unsigned part = 0; part < parts; ++part) {
            const char* p = at + part * width;
            Vector here;
            std::memcpy(&here, p, width);
            found |= gathered(here == tabs_, part);
            loud |= here == marks_;
            candidates<folded>(p, loud);
        }
        tabs = found;
        return Width::none(loud);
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
        if (on_)
            candidates<true>(p, part.candidates);
        return part;
    }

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
    const Vector tabs_ = Vector{} + tab;
    const Vector marks_ = Vector{} + endMark;
    const Vector firstBits_, firstValue_, secondBits_, secondValue_;
    const std::size_t firstAt_, secondAt_;
    const bool on_;
};

// Takes the chunks from `base` on, up to `end`, that hold nothing but line ends and tabs that
// cannot change a match; returns the base of the first that it leaves. A function of its own,
// so that the loop keeps its lines and bytes in registers.
template <typename Width, bool folded>
[[gnu::always_inline]] inline std::size_t takeQuietChunks(const Probes& probes, const char* data,
                                                          std::size_t base, std::size_t end,
                                                          QuietLines& quiet) {
    const ChunkBytes<Width> looked(probes);
    QuietLines lines = quiet;
    for (; base < end; base += chunkBytes) {
        std::uint64_t ends = 0;
        std::uint64_t tabs = 0;
        if (!looked.template quiet<folded>(data + base, ends) &&
            (!lines.tabsAllowed || !looked.template onlyTabs<folded>(data + base, tabs)))
            break;
        if (!lines.take(base, ends, tabs))
            break;
    }
    quiet = lines;
    return base;
}

__attribute__((target("avx2"), noinline)) std::size_t
takeQuietChunksAvx2(const Probes& probes, const char* data, std::size_t base, std::size_t end,
                    QuietLines& quiet) {
    if (probes.folded())
        return takeQuietChunks<Avx2, true>(probes, data, base, end, quiet);
    return takeQuietChunks<Avx2, false>(probes, data, base, end, quiet);
}

[[gnu::noinline]] std::size_t takeQuietChunksSse2(const Probes& probes, const char* data,
                                                  std::size_t base, std::size_t end,
                                                  QuietLines& quiet) {
    if (probes.folded())
        return takeQuietChunks<Sse2, true>(probes, data, base, end, quiet);
    return takeQuietChunks<Sse2, false>(probes, data, base, end, quiet);
}

// The chunks of a block; the last of them, which would run past the data, copied before
// zero bytes that no mask looks for.
template <typename Bytes, auto takeQuiet>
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
    const std::size_t quietEnd =
        rules.probing ? std::min(wholeEnd, size - std::min(size, lastStart)) : 0;
    std::size_t base = 0;
    QuietLines quiet = walk.quiet();
    while (base < wholeEnd && !walk.stopped()) {
        if (quiet.plain)
            base = takeQuiet(probes, bytes.data(), base, quietEnd, quiet);
        if (base >= wholeEnd)
            break;
        walk.resume(quiet);
        walk.take(base, looked.masks(bytes.data() + base), true);
        quiet = walk.quiet();
        base += chunkBytes;
    }
    walk.resume(quiet);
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
    return walkBlock<ChunkBytes<Avx2>, takeQuietChunksAvx2>(rules, probes, bytes, isLast);
}

__attribute__((flatten)) BlockCount walkBlockSse2(const LineRules& rules, const Probes& probes,
                                                  std::string_view bytes, bool isLast) {
    return walkBlock<ChunkBytes<Sse2>, takeQuietChunksSse2>(rules, probes, bytes, isLast);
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
