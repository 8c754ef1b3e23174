#pragma once

#include "engine/state/StartupConfig.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace fr {

/// ZOQBUTTON: item k replaces caption k; an empty item leaves its caption.
void applyButtonCaptions(std::string_view value,
                         std::array<std::string, StartupConfig::buttonCount>& captions);

/// ZOQMSG<number>: the value as one item becomes the text of that error code when it is not
/// empty; a number that fits no error code is ignored.
void applyReplacementText(std::string_view name, std::string_view value,
                          std::map<std::int32_t, std::string>& texts);

} // namespace fr
