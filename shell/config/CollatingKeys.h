#pragma once

#include "engine/state/StartupConfig.h"
#include "shell/config/CharsetTables.h"

#include <string_view>

namespace fr {

/// ZOQCOLSEQ: the whole value is the collating list (see ranksFromList); empty restores the
/// order by code; WINDOWS, in any case, lists the set's characters in the order of the
/// current locale's strcoll.
void applyCollatingOrder(std::string_view value, CharsetTables& tables, Collation& collation);

/// ZOQDIGRAPH: items of groups of three characters, a comma allowed after each group, at
/// most 16 groups; the first empty item ends the list, so an empty value clears it.
void applyDigraphs(std::string_view value, Collation& collation);

} // namespace fr
