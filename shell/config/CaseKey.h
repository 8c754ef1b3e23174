#pragma once

#include "engine/state/StartupConfig.h"
#include "shell/config/CharsetTables.h"

#include <string_view>

namespace fr {

/// ZOQCASE: empty restores the default table. Otherwise the classes of 80h-FFh are cleared
/// and pairs entered from two items of equal, non-zero length (cut to 128), or, for WINDOWS,
/// a missing or empty item or unequal lengths, from the set's own letters. Only characters
/// at or above 80h that are whole characters of the set are paired.
void applyCaseTable(std::string_view value, CharsetTables& tables, CaseTable& table);

} // namespace fr
