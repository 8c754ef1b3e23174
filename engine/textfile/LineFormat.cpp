/*
 * Converts between a text file's bytes and fixed records of lineWidth positions. storeLine fills
 * one record from the bytes of a line, expanding tabs and stopping at CR LF, a Ctrl-Z, the end of
 * the data or a full record. skipRestOfLine then takes whatever an overlong line leaves.
 * expandedWidth measures a line without a record, and appendLine writes a record back as a clipped
 * line ending in CR LF. storeLine copies the leading run of plain bytes, found by plainPrefix, in
 * one block, and steps byte by byte only after it.
 */
#include "engine/textfile/LineFormat.h"

#include "engine/text/FixedText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace fr::lineformat {
namespace {

// The length of the leading run of bytes that are stored unchanged (no CR, tab or Ctrl-Z).
std::size_t plainPrefix(const char* bytes, std::size_t length) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8(carriageReturn);
    const __m128i tabs = _mm_set1_epi8(tab);
    const __m128i marks = _mm_set1_epi8(endMark);
    // For an unsigned byte, min(byte, 31) equals the byte exactly when the byte is 0 to 31, so one
    // compare flags every control character; CR, tab and Ctrl-Z are all among them.
    const __m128i lastControl = _mm_set1_epi8(31);
    for (; i + 16 <= length; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // Most blocks hold no control character at all; only those are looked at closely.
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(chunk, lastControl), chunk);
        if (_mm_movemask_epi8(controls) == 0)
            continue;
        const __m128i hits =
            _mm_or_si128(_mm_cmpeq_epi8(chunk, cr),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, tabs), _mm_cmpeq_epi8(chunk, marks)));
        // The movemask holds one bit per byte in order, so the lowest set bit is the first hit: a
        // mask of 0b100 gives offset i + 2.
        if (const int mask = _mm_movemask_epi8(hits))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    // Scans the tail of fewer than 16 bytes, or all of the bytes where SSE2 is absent.
    while (i < length && bytes[i] != carriageReturn && bytes[i] != tab && bytes[i] != endMark)
        ++i;
    return i;
}

} // namespace

StoreResult storeLine(std::string_view bytes, char* record) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    // The prefix is capped at lineWidth so that the copy fits the record; each plain byte takes
    // one position, so k starts equal to i.
    std::size_t i = plainPrefix(data, std::min(size, lineWidth));
    std::memcpy(record, data, i);
    std::size_t k = i;
    // k is captured by reference, so the padding starts wherever storing stopped.
    const auto done = [&](std::size_t taken, StoreEnd end) {
        std::memset(record + k, ' ', lineWidth - k);
        return StoreResult{taken, end};
    };
    while (k < lineWidth) {
        if (i == size)
            return done(i, StoreEnd::EndOfData);
        const char c = data[i];
        // A CR without an LF right after it, including a CR as the last byte, is stored as an
        // ordinary character.
        if (c == carriageReturn && i + 1 < size && data[i + 1] == lineFeed)
            return done(i + 2, StoreEnd::Terminated);
        if (c == endMark)
            return done(i, StoreEnd::EndOfData);
        ++i;
        if (c == tab) {
            // A tab fills up to the next multiple of 8, clipped to the record: at k = 5 it fills
            // positions 5 to 7 and k becomes 8.
            const std::size_t stop = std::min(k + 8 - k % 8, lineWidth);
            std::fill(record + k, record + stop, ' ');
            k = stop;
        } else {
            record[k++] = c;
        }
    }
    // Reached even when a CR LF comes right after 256 stored positions; that CR LF is left for
    // skipRestOfLine.
    return {i, StoreEnd::RecordFull};
}

std::size_t expandedWidth(std::string_view content) {
    const char* data = content.data();
    const std::size_t size = content.size();
    std::size_t width = 0;
    std::size_t from = 0;
    while (const void* found = std::memchr(data + from, tab, size - from)) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        width += at - from;
        // A tab at width 3 brings the width to 8; at width 8 it brings it to 16.
        width += 8 - width % 8;
        from = at + 1;
    }
    return width + size - from;
}

SkipResult skipRestOfLine(std::string_view bytes, bool isLast) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t from = 0;
    while (from < size) {
        const std::size_t rest = size - from;
        const auto* cr = static_cast<const char*>(std::memchr(data + from, carriageReturn, rest));
        const std::size_t crAt = cr ? static_cast<std::size_t>(cr - data) : size;
        // A Ctrl-Z is looked for only before the next CR, so whichever comes first ends the line;
        // it is taken but not counted as content.
        if (const void* mark = std::memchr(data + from, endMark, crAt - from)) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(mark) - data);
            return {at + 1, true, at};
        }
        if (!cr)
            break;
        // Whether an LF follows cannot be told yet, so the CR is left untaken unless no bytes
        // follow.
        if (crAt + 1 == size) {
            if (isLast)
                return {size, true, size};
            return {crAt, false, crAt};
        }
        if (data[crAt + 1] == lineFeed)
            return {crAt + 2, true, crAt};
        // A CR without an LF is content; the search goes on after it.
        from = crAt + 1;
    }
    // No terminator was found: all bytes are taken, and the line ends only if they are the last.
    return {size, isLast, size};
}

std::size_t appendLine(std::string& out, std::string_view record) {
    const std::size_t length = clippedLength(record);
    out.append(record.data(), length);
    out.append({carriageReturn, lineFeed});
    return length + 2;
}

} // namespace fr::lineformat
