#include "engine/state/FileList.h"

#include "engine/state/ErrorCodes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace fr {

namespace {

std::string rankedKey(std::string_view name, const Collation& collation) {
    std::string key(name.size(), '\0');
    for (std::size_t i = 0; i < name.size(); ++i)
        key[i] = static_cast<char>(collation.rankOf(name[i]));
    return key;
}

/// Orders ranked keys as texts: a key that ends first goes on with the rank of a space.
bool rankedKeyLess(std::string_view a, std::string_view b, char spaceRank) {
    const std::size_t common = std::min(a.size(), b.size());
    if (const int order = std::memcmp(a.data(), b.data(), common))
        return order < 0;
    const bool aLonger = a.size() > b.size();
    const std::string_view rest = (aLonger ? a : b).substr(common);
    const std::size_t differs = rest.find_first_not_of(spaceRank);
    if (differs == std::string_view::npos)
        return false;
    const bool restAbove =
        static_cast<unsigned char>(rest[differs]) > static_cast<unsigned char>(spaceRank);
    return aLonger ? !restAbove : restAbove;
}

// A ranked key's first eight bytes, a shorter key going on with the rank of a space, as one
// number that orders as the keys do: most names differ within them, so the sort seldom
// reaches the keys themselves.
std::uint64_t leadingBytes(std::string_view key, char spaceRank) {
    std::uint64_t leading = 0;
    for (std::size_t i = 0; i < 8; ++i)
        leading = leading << 8 | static_cast<unsigned char>(i < key.size() ? key[i] : spaceRank);
    return leading;
}

struct SortItem {
    std::uint64_t leading;
    std::size_t index;
};

} // namespace

std::string FileListRecord::nameField() const {
    std::string field = NAME;
    if (field.size() < nameWidth)
        field.resize(nameWidth, ' ');
    return field;
}

bool FileList::add() {
    try {
        entries_.push_back(MFQ);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void FileList::fetch(std::int32_t n, ErrorState& error) {
    if (n < 1 || n > count()) {
        error.post(errorcode::entryNotFound);
        return;
    }
    MFQ = entries_[static_cast<std::size_t>(n - 1)];
    error.clear();
}

void FileList::removeAll() {
    entries_.clear();
    entries_.shrink_to_fit();
    listing_ = {};
}

void FileList::sortByName(const Collation& collation) {
    if (!collation.digraphs.empty()) {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [&collation](const FileListRecord& a, const FileListRecord& b) {
                             return compareText(a.NAME, b.NAME, collation) < 0;
                         });
        return;
    }
    // Without digraphs the order is that of the names mapped through the ranks, so each
    // name is mapped once and the sort moves indices instead of records.
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const FileListRecord& entry : entries_)
        keys.push_back(rankedKey(entry.NAME, collation));
    const auto spaceRank = static_cast<char>(collation.rank[' ']);
    std::vector<SortItem> order(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = {leadingBytes(keys[i], spaceRank), i};
    std::stable_sort(order.begin(), order.end(), [&](const SortItem& a, const SortItem& b) {
        if (a.leading != b.leading)
            return a.leading < b.leading;
        return rankedKeyLess(keys[a.index], keys[b.index], spaceRank);
    });
    std::vector<FileListRecord> sorted;
    sorted.reserve(entries_.size());
    for (const SortItem& item : order)
        sorted.push_back(std::move(entries_[item.index]));
    entries_ = std::move(sorted);
}

} // namespace fr
