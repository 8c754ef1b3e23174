/*
 * Finds a search key in a line by mapping each line byte through a 256-entry fold table and
 * comparing it with the key, which is stored already folded. The constructor builds that table
 * and, for each folded value, up to two bytes that fold to it. With those, the key's first and
 * last characters can each be tested as one of two byte values. Under SSE2, findAll tests sixteen
 * starts at once this way and confirms each hit with matchesAt, then hands the remaining starts to
 * findAllScalar.
 */
#include "engine/run/KeyFinder.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fr {

KeyFinder::KeyFinder(std::string_view key, const CaseTable* upperCase) : key_(key) {
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<std::uint8_t>(c);
        const std::uint8_t value = upperCase ? upperCase->toUpper(byte) : byte;
        folded_[c] = value;
        std::uint8_t& count = matchingCount_[value];
        // The count stops at 3, meaning more than two bytes; only the first two bytes are
        // recorded. Example: if the table maps 'a' to 'A' and leaves 'A' unchanged, value 'A' gets
        // count 2 and bytes {'A','a'}, since 65 comes before 97.
        if (count < 2)
            matching_[value][count] = byte;
        count = static_cast<std::uint8_t>(std::min(count + 1, 3));
    }
    if (key_.empty())
        return;
    // Probing is only enabled when both end characters of the key have at most two matching bytes;
    // otherwise findAll uses the scalar path alone.
    probes_ = bytesMatching(0, first_) && bytesMatching(key_.size() - 1, last_);
}

bool KeyFinder::matchesAt(const char* text, std::size_t pos) const {
    for (std::size_t j = 0; j < key_.size(); ++j)
        if (folded_[static_cast<std::uint8_t>(text[pos + j])] != static_cast<std::uint8_t>(key_[j]))
            return false;
    return true;
}

bool KeyFinder::bytesMatching(std::size_t pos, std::array<std::uint8_t, 2>& bytes) const {
    const auto value = static_cast<std::uint8_t>(key_[pos]);
    const std::uint8_t count = matchingCount_[value];
    // Returning false for a count of 0 or 3 turns off probing rather than testing against the
    // wrong bytes.
    if (count == 0 || count > 2)
        return false;
    bytes = matching_[value];
    // The single byte is duplicated so that both compare lanes in findAll test a real value.
    if (count == 1)
        bytes[1] = bytes[0];
    return true;
}

bool KeyFinder::keyHolds(std::uint8_t byte) const {
    return key_.find(static_cast<char>(folded_[byte])) != std::string::npos;
}

std::size_t KeyFinder::findAllScalar(const char* line, std::size_t from, std::size_t last,
                                     std::size_t next, std::uint16_t* starts,
                                     std::size_t count) const {
    // `next` skips starts inside a match already taken by the SSE2 loop; adding keyLength - 1
    // before ++pos resumes right behind each new match.
    for (std::size_t pos = std::max(from, next); pos <= last; ++pos) {
        if (matchesAt(line, pos)) {
            starts[count++] = static_cast<std::uint16_t>(pos);
            pos += key_.size() - 1;
        }
    }
    return count;
}

std::size_t KeyFinder::findAll(const char* line, std::size_t length, std::size_t readable,
                               std::uint16_t* starts) const {
    const std::size_t n = key_.size();
    if (n == 0 || length < n)
        return 0;
    const std::size_t last = length - n; // the last start at which the key fits
    std::size_t count = 0;
    std::size_t base = 0;
#if defined(__SSE2__)
    if (probes_) {
        // Sixteen starts at a time: the first and the last character of the key must fit
        // before the whole key is compared.
        const __m128i first0 = _mm_set1_epi8(static_cast<char>(first_[0]));
        const __m128i first1 = _mm_set1_epi8(static_cast<char>(first_[1]));
        const __m128i last0 = _mm_set1_epi8(static_cast<char>(last_[0]));
        const __m128i last1 = _mm_set1_epi8(static_cast<char>(last_[1]));
        std::size_t next = 0; // matches do not overlap
        // The tail load reads bytes base + n - 1 through base + n + 14, so this bound keeps both
        // loads within `readable`.
        for (; base <= last && base + n - 1 + 16 <= readable; base += 16) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + base));
            const __m128i tail =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + base + n - 1));
            const __m128i hits = _mm_and_si128(
                _mm_or_si128(_mm_cmpeq_epi8(head, first0), _mm_cmpeq_epi8(head, first1)),
                _mm_or_si128(_mm_cmpeq_epi8(tail, last0), _mm_cmpeq_epi8(tail, last1)));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
            // Drops lanes past `last`. Example: base 16, last 20 keeps bits 0 to 4, which are
            // starts 16 to 20.
            if (last - base < 15)
                mask &= (1u << (last - base + 1)) - 1;
            for (; mask != 0; mask &= mask - 1) {
                const std::size_t pos = base + static_cast<std::size_t>(__builtin_ctz(mask));
                // Candidates inside the previous match are rejected, so matches do not overlap.
                if (pos >= next && matchesAt(line, pos)) {
                    starts[count++] = static_cast<std::uint16_t>(pos);
                    next = pos + n;
                }
            }
        }
        if (base > last)
            return count;
        return findAllScalar(line, base, last, next, starts, count);
    }
#endif
    return findAllScalar(line, base, last, 0, starts, count);
}

} // namespace fr
