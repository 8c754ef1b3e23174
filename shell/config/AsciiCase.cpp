/*
 * Compares two strings byte by byte, folding only A to Z; strings of different lengths are never
 * equal.
 */
#include "shell/config/AsciiCase.h"

#include <algorithm>

namespace fr {
namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace fr
