#pragma once

#include <cstdint>

namespace fr {

/// How often `byte` is met in text, roughly, in bytes per ten thousand: letters as in English
/// prose, lower case ten times as often as upper case, the space most of all. Used to look
/// for the rarest characters of a key first.
std::uint32_t byteFrequency(std::uint8_t byte);

} // namespace fr
