/*
 * Checks that KeyFinder::findAll reports each start of a key in a line, left to right and without
 * overlap, and folds letters only through the CaseTable it is given. The helper pads every line to
 * lineWidth but passes the real length separately, so both short and full-width lines are covered.
 */
#include "engine/run/KeyFinder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fr {
namespace {

using Starts = std::vector<std::uint16_t>;

// Pads with spaces up to lineWidth but passes the unpadded length; findAll fills up to lineWidth
// starts and returns how many it wrote, which sizes the result.
Starts findAll(const KeyFinder& finder, std::string line) {
    const std::size_t length = line.size();
    line.resize(lineWidth, ' ');
    std::uint16_t starts[lineWidth];
    return Starts(starts, starts + finder.findAll(line.data(), length, starts));
}

TEST(KeyFinder, FindsNonOverlappingMatchesAcrossBlocks) {
    const CaseTable ascii;
    CaseTable accented;
    // Besides the default pairs this table also pairs 0xC4 with 0xE4, so the last two folded rows
    // differ only in that pair.
    accented.pair(0xC4, 0xE4);
    // In the one-letter row, 40 a's with "aaa" give starts 0, 3, …, 36; a start at 39 would need
    // letters up to 42, so there are 13.
    const struct {
        const char* name;
        std::string line;
        std::string key;
        const CaseTable* upperCase;
        Starts starts;
    } rows[] = {
        {"touching", "aaaa", "aa", nullptr, {0, 2}},
        {"straddling a block", std::string(14, 'x') + "needle", "needle", nullptr, {14}},
        {"run of one letter",
         std::string(40, 'a'),
         "aaa",
         nullptr,
         {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36}},
        {"longest key at the end",
         std::string(192, 'x') + std::string(64, 'k'),
         std::string(64, 'k'),
         nullptr,
         {192}},
        {"beyond the length", "abcab", "ab", nullptr, {0, 3}},
        {"folded", "nEeDlE needle", "NEEDLE", &ascii, {0, 7}},
        {"folding leaves accents",
         "\xE4"
         "b",
         "\xC4"
         "B",
         &ascii,
         {}},
        {"configured pair folds",
         "\xE4"
         "b",
         "\xC4"
         "B",
         &accented,
         {0}},
        {"case kept without table", "Needle", "needle", nullptr, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(findAll(KeyFinder(row.key, row.upperCase), row.line), row.starts);
    }
    // A key as long as the line matches once; an empty key matches nothing.
    EXPECT_EQ(findAll(KeyFinder("ab", nullptr), "ab").size(), 1u);
    EXPECT_TRUE(findAll(KeyFinder("", nullptr), "abc").empty());
}

TEST(KeyFinder, FindsTheKeyAtEveryPosition) {
    const CaseTable ascii;
    for (const std::size_t n : {1, 2, 7, 16, 17, 64}) {
        // The key for n letters is Q, then n-2 Z's, then Q: n=1 gives "Q", n=2 "QQ", n=7
        // "QZZZZZQ". Adding 32 to each letter gives its lower-case form.
        const std::string key = "Q" + std::string(n > 2 ? n - 2 : 0, 'Z') + (n > 1 ? "Q" : "");
        std::string lower = key;
        for (char& c : lower)
            c = static_cast<char>(c + 32);
        // Starts run up to lineWidth - n, so the last key ends in the line's last column; the line
        // is already full width, so the helper's padding adds nothing.
        for (std::size_t pos = 0; pos + n <= lineWidth; ++pos) {
            std::string line(lineWidth, 'x');
            line.replace(pos, n, lower);
            ASSERT_EQ(findAll(KeyFinder(key, &ascii), line),
                      Starts{static_cast<std::uint16_t>(pos)})
                << "key length " << n << " at " << pos;
            line.replace(pos, n, key);
            ASSERT_EQ(findAll(KeyFinder(key, nullptr), line),
                      Starts{static_cast<std::uint16_t>(pos)})
                << "key length " << n << " at " << pos;
        }
    }
}

} // namespace
} // namespace fr
