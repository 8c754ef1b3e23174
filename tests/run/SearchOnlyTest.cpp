#include "tests/run/SearchOnlyRun.h"

#include <gtest/gtest.h>
#include <string>

namespace fr {
namespace {

using Outcome = test::ScanOutcome;

const std::string x250(250, 'x');

const struct {
    const char* name;
    std::string content;
    std::string search;
    Outcome expected;
} cases[] = {
    {"key at line ends", "needle\r\nxx NEEDLE\r\nneedle", "needle", {3, 3, false}},
    {"tab makes a match across spaces", "a\tb\r\na b\r\n", " b", {2, 2, false}},
    {"tab before the key", "\tneedle\r\n", "needle", {1, 1, false}},
    {"tabs past column 256",
     std::string(32, '\t') + "needle\r\nneedle\r\n",
     "needle",
     {0, 1, true}},
    {"256 bytes end in the key", x250 + "needle\r\nneedle\r\n", "needle", {2, 2, false}},
    {"257 bytes rejected", "needle\r\n" + x250 + "xneedle\r\nneedle\r\n", "needle", {1, 2, true}},
    {"last line of 257 bytes rejected", "needle\r\n" + x250 + "xneedle", "needle", {1, 2, true}},
    {"Ctrl-Z ends a line", "need\x1Aneedle\r\nle\r\n", "needle", {1, 3, false}},
    {"Ctrl-Z starts the end", "needle\r\n\x1Aneedle\r\n", "needle", {1, 1, false}},
    {"lone CR is a byte", "nee\rdle\rneedle\r", "needle", {1, 1, false}},
    {"LF alone", "needle\nneedle\n\r\n", "needle", {2, 1, false}},
    {"folded upper half", "\xE4x \xC4X\r\n\xE4\r\n", "\xE4x", {2, 2, false}},
    {"trailing spaces", "needle   \r\n   \r\n", "needle", {1, 2, false}},
};

using SearchOnlyTest = test::SearchOnlyRun;

TEST_F(SearchOnlyTest, CountsAsTheStoredLinesDo) {
    for (const auto& c : cases) {
        for (const std::size_t windowBytes :
             {std::size_t{258}, std::size_t{300}, std::size_t{1} << 18}) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(windowBytes));
            std::string record;
            const Outcome outcome = run(c.content, c.search, true, windowBytes, record);
            EXPECT_EQ(outcome, c.expected) << record;
            EXPECT_EQ(test::storedPathOutcome("f.txt", config.caseTable.upperCased(c.search),
                                              &config.caseTable),
                      c.expected);
            EXPECT_EQ(state.FilesFound, c.expected.matches > 0 && !c.expected.rejected ? 1 : 0);
        }
    }
}

// Lines that the read window holds are counted a block at a time and shown once for the
// block; the first line of a file, and a line that must be read by itself, are shown alone.
TEST_F(SearchOnlyTest, LinesAndMatchesAreShownPerBlockInOrder) {
    std::string record;
    run("needle\r\n\txx\r\nno\r\nNeedle needle\r\nne\x1A"
        "edle\r\nneedle\r\n",
        "needle", true, 258, record);
    const std::string shown = record.substr(record.find("Redisplay 16\n"));
    EXPECT_EQ(shown.substr(0, shown.find("Redisplay 14")), R"(Redisplay 16
Redisplay 17 [LineNo 1]
Redisplay 13 [MatchesFound 1]
Redisplay 17 [LineNo 4]
Redisplay 13 [MatchesFound 3]
Redisplay 17 [LineNo 5]
Redisplay 17 [LineNo 7]
Redisplay 13 [MatchesFound 4]
)");
}

} // namespace
} // namespace fr
