/*
 * Rough frequencies per ten thousand bytes of English text, used to rank bytes by how rare they
 * are.
 */
#include "engine/run/ByteFrequency.h"

#include <array>

namespace fr {

namespace {

// Per ten thousand letters of English prose, a to z.
constexpr std::array<std::uint32_t, 26> letterFrequencies = {
    820, 150, 280, 430, 1270, 220, 200, 610, 700, 20,  80, 400, 240,
    670, 750, 190, 10,  600,  630, 910, 280, 100, 240, 20, 200, 10};

} // namespace

std::uint32_t byteFrequency(std::uint8_t byte) {
    if (byte >= 'a' && byte <= 'z')
        return letterFrequencies[byte - 'a'];
    if (byte >= 'A' && byte <= 'Z')
        return letterFrequencies[byte - 'A'] / 10;
    if (byte == ' ')
        return 1800;
    if (byte == '\t' || byte == '\r' || byte == '\n' || byte == ',' || byte == '.')
        return 100;
    if (byte >= '0' && byte <= '9')
        return 50;
    // Bytes from 0x80 up give 5, below every lower-case letter.
    return byte < 0x80 ? 20 : 5;
}

} // namespace fr
