#pragma once

#include "engine/state/StartupConfig.h"
#include "engine/text/Charset.h"

#include <string_view>

namespace fr {

/// Applies an environment file's bytes to `config`, entry by entry in file order.
///
/// A later entry for a setting overrides an earlier one; after ZOQCHARSET=OEM the values of
/// the following entries are CP850 and converted to `charset`, and an entry whose value has
/// a character that `charset` cannot hold is skipped. Nothing is reported: lines and names
/// that are not entries or keys are ignored.
void applyEnvironmentFile(std::string_view bytes, const Charset& charset, StartupConfig& config);

} // namespace fr
