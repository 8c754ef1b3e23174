#include "tests/run/SearchOnlyRun.h"

#include <gtest/gtest.h>
#include <string>

namespace fr {
namespace {

using SearchOnlyTest = test::SearchOnlyRun;

TEST_F(SearchOnlyTest, CountsAsTheStoredLinesDo) {
    for (const test::SearchOnlyCase& c : test::searchOnlyCases()) {
        for (const std::size_t windowBytes :
             {std::size_t{258}, std::size_t{300}, std::size_t{1} << 18}) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(windowBytes));
            std::string record;
            const test::ScanOutcome outcome = run(c.content, c.search, true, windowBytes, record);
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
