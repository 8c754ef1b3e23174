/*
 * Reads the collating-order and digraph settings into a Collation. The order comes either from the
 * value itself or from the locale's strcoll over the set's characters.
 */
#include "shell/config/CollatingKeys.h"

#include "shell/config/AsciiCase.h"
#include "shell/config/CollatingOrder.h"
#include "shell/config/ValueItems.h"

#include <cstring>

namespace fr {

void applyCollatingOrder(std::string_view value, CharsetTables& tables, Collation& collation) {
    const std::string list = wholeItem(value);
    if (sameIgnoringCase(list, "WINDOWS"))
        collation.rank = ranksFromList(systemCollatingList(tables, std::strcoll));
    else
        collation.rank = ranksFromList(list);
}

void applyDigraphs(std::string_view value, Collation& collation) {
    collation.digraphs.clear();
    for (const std::string& item : splitItems(value)) {
        if (item.empty())
            return;
        // Each group is three bytes and a trailing one or two bytes are dropped, so "abcde" gives
        // one group and "abc,def" gives two.
        for (std::size_t i = 0; i + 3 <= item.size();) {
            if (collation.digraphs.size() == Collation::maxDigraphs)
                return;
            const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(item[k]); };
            collation.digraphs.push_back({byte(i), byte(i + 1), byte(i + 2)});
            i += 3;
            if (i < item.size() && item[i] == ',')
                ++i;
        }
    }
}

} // namespace fr
