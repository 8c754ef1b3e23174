#pragma once

#include <string_view>

namespace fr {

/// True when a and b hold the same ASCII letters, without regard to their case; other
/// bytes must be equal. Used for key names and for the environment file's name.
bool sameIgnoringCase(std::string_view a, std::string_view b);

} // namespace fr
