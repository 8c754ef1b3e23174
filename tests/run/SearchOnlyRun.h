#pragma once

#include "engine/run/ProcessFiles.h"
#include "engine/state/ProgramState.h"
#include "engine/text/CaseTable.h"
#include "tests/support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace fr::test {

/// What a search-only run shows for one file.
struct ScanOutcome {
    std::int32_t matches = 0;
    std::int32_t lines = 0; ///< the last line number shown
    bool rejected = false;  ///< the line-length message was shown
    friend bool operator==(const ScanOutcome&, const ScanOutcome&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ScanOutcome& o) {
        return out << o.matches << " matches, " << o.lines << " lines"
                   << (o.rejected ? ", rejected" : "");
    }
};

/// A file, a search text, and what a search-only run with case ignored shows for them.
struct SearchOnlyCase {
    const char* name;
    std::string content;
    std::string search;
    ScanOutcome expected;
};

/// The line-format cases a search-only run must count as storing each line would.
const std::vector<SearchOnlyCase>& searchOnlyCases();

/// What storing every line of the file `name` with NEXT and searching its record gives, up to
/// the first line that does not fit; `key` as the run makes it from the search text.
ScanOutcome storedPathOutcome(const std::string& name, std::string_view key,
                              const CaseTable* table);

/// Search-only runs over f.txt in a temporary current directory, with a case table that also
/// pairs C4 and E4.
class SearchOnlyRun : public ::testing::Test {
protected:
    ScanOutcome runListed(const std::string& search, bool ignoreCase, TextFile& file,
                          RunOptions options, std::string& record);

    /// Writes `content` to f.txt and runs over it through a read window of `windowBytes`;
    /// `record` receives every window call.
    ScanOutcome run(const std::string& content, const std::string& search, bool ignoreCase,
                    std::size_t windowBytes, std::string& record);
    /// Writes empty files a.txt to e.txt and g.txt and `content` to f.txt, and runs over them
    /// with case ignored, counting ahead, through `system`; what the run shows for f.txt.
    ScanOutcome runAhead(const std::string& content, const std::string& search, SystemCalls& system,
                         std::string& record);

    StartupConfig config = [] {
        StartupConfig c;
        c.caseTable.pair(0xC4, 0xE4);
        return c;
    }();
    ProgramState state{config};
    TempDir dir;
    CurrentDirectory cwd{dir.path()};
};

} // namespace fr::test
