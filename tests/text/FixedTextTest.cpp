#include "engine/text/FixedText.h"

#include <gtest/gtest.h>

namespace fr {
namespace {

TEST(FixedText, AssignmentCutsAndPads) {
    struct Case {
        std::string_view input;
        std::string_view stored;
        std::size_t clippedLength;
    };
    const Case cases[] = {
        {"", "     ", 0},        {"ab", "ab   ", 2},   {"abcde", "abcde", 5},
        {"abcdefg", "abcde", 5}, {" a  ", " a   ", 2}, {"a\tb", "a\tb  ", 3},
    };
    for (const Case& c : cases) {
        FixedText<5> text(c.input);
        EXPECT_EQ(text.view(), c.stored) << c.input;
        EXPECT_EQ(text.clippedLength(), c.clippedLength) << c.input;
        EXPECT_EQ(text.clipped(), c.stored.substr(0, c.clippedLength)) << c.input;
    }
}

// Sixteen characters are compared at a time: the last non-space is found in every position
// of a block, in the bytes left over before the first block, and in texts shorter than one.
TEST(FixedText, ClippedLengthFindsTheLastNonSpaceAnywhere) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{5}, std::size_t{16}, std::size_t{37}, std::size_t{256}}) {
        EXPECT_EQ(clippedLength(std::string(size, ' ')), 0u) << size;
        for (std::size_t last = 0; last < size; ++last) {
            std::string text(size, ' ');
            text[0] = 'a'; // a space between the first and the last never counts as padding
            text[last] = '\xA0';
            EXPECT_EQ(clippedLength(text), last + 1) << size << " " << last;
        }
    }
}

TEST(FixedText, EqualityIgnoresTrailingSpacesButNotCase) {
    EXPECT_EQ(FixedText<8>("abc"), FixedText<8>("abc   "));
    EXPECT_FALSE(FixedText<8>("abc") == FixedText<8>("ABC"));
    EXPECT_FALSE(FixedText<8>("abc") == FixedText<8>(" abc"));
}

TEST(FixedText, PositionsCountFromOne) {
    FixedText<4> text("wxyz");
    EXPECT_EQ(text.at(1), 'w');
    EXPECT_EQ(text.at(4), 'z');
    text.at(2) = '-';
    EXPECT_EQ(text.view(), "w-yz");
    EXPECT_TRUE(FixedText<4>("    ").isBlank());
}

} // namespace
} // namespace fr
