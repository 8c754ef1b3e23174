#pragma once

#include "engine/text/FixedText.h"

#include <cstddef>

namespace fr {

/// The most characters a line of a text file holds in the program.
constexpr std::size_t lineWidth = 256;

/// One line of a text file, padded with spaces to lineWidth.
struct LineRecord {
    FixedText<lineWidth> REGEL;
};

} // namespace fr
