/*
 * Finds every non-overlapping match in a line with KeyFinder. Unless only counting, it rebuilds
 * the line by copying the text between matches and putting the inserted text in place of each key.
 * The rebuilt line is only stored when its length fits within lineWidth.
 */
#include "engine/run/LineScan.h"

#include <algorithm>
#include <array>

namespace fr {

LineScanner::LineScanner(std::string_view key, std::string_view inserted, bool countOnly,
                         const CaseTable* upperCase)
    : finder_(key, upperCase), inserted_(inserted), countOnly_(countOnly) {}

LineScanResult LineScanner::scan(FixedText<lineWidth>& line) const {
    // A match ends on the key's last character, which is not a space, so the padding
    // behind the clipped line never takes part.
    const std::size_t length = line.clippedLength();
    std::array<std::uint16_t, lineWidth> starts;
    const std::size_t count = finder_.findAll(line.data(), length, starts.data());
    if (count == 0 || countOnly_)
        return {static_cast<std::int32_t>(count), false};

    const std::size_t keyLength = finder_.keyLength();
    // Example: a 250-character line with two 3-character matches replaced by 5 characters becomes
    // 254 and fits; with four matches it would be 258 and overflows.
    if (length - count * keyLength + count * inserted_.size() > lineWidth)
        return {0, true};

    const std::string_view text = line.view().substr(0, length);
    std::array<char, lineWidth> rebuilt;
    char* out = rebuilt.data();
    std::size_t copiedUpTo = 0;
    for (std::size_t i = 0; i < count; ++i) {
        out = std::copy(text.begin() + copiedUpTo, text.begin() + starts[i], out);
        out = std::copy(inserted_.begin(), inserted_.end(), out);
        // The copy resumes behind the matched key, which the previous copy left out.
        copiedUpTo = starts[i] + keyLength;
    }
    out = std::copy(text.begin() + copiedUpTo, text.end(), out);
    line = std::string_view(rebuilt.data(), static_cast<std::size_t>(out - rebuilt.data()));
    return {static_cast<std::int32_t>(count), false};
}

} // namespace fr
