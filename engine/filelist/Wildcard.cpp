/*
 * Matches file names against patterns of '*' and '?', folding only ASCII case. '?' takes one whole
 * UTF-8 character, and other pattern bytes compare one byte at a time.
 */
#include "engine/filelist/Wildcard.h"

#include <cstdint>

namespace fr {
namespace {

// Only a to z fold, so the bytes of non-ASCII letters must match exactly.
char foldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The length of the character that starts at name[i]: a whole UTF-8 sequence when one
/// stands there, else one byte.
std::size_t characterLength(std::string_view name, std::size_t i) {
    const auto lead = static_cast<std::uint8_t>(name[i]);
    // Lead bytes 0xC0, 0xC1, 0xF5 and above, and continuation bytes all count as one byte.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 1;
    // A sequence cut off by the end of the name, or one with a byte that is not a continuation
    // byte, counts as one byte, so '?' never steps past the name.
    if (i + length > name.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<std::uint8_t>(name[i + k]) & 0xC0) != 0x80)
            return 1;
    return length;
}

bool matchFrom(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    // Only the latest '*' is remembered; on a mismatch it takes one more byte of the name and
    // matching resumes just after it.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += characterLength(name, n);
        } else if (p < pattern.size() && foldAscii(pattern[p]) == foldAscii(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

WildcardPattern::WildcardPattern(std::string_view pattern)
    : pattern_(pattern), literal_(pattern.find_first_of("*?") == std::string_view::npos) {}

bool WildcardPattern::match(std::string_view name) const {
    if (matchFrom(pattern_, name))
        return true;
    // "NAME.*" also selects NAME without any extension, as the original platform does.
    const std::string_view pattern(pattern_);
    // Only a name with no dot takes this second try, against the pattern without its last two
    // characters.
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           matchFrom(pattern.substr(0, pattern.size() - 2), name);
}

} // namespace fr
