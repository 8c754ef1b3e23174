#include "engine/textfile/ReadAhead.h"

#include "engine/system/SystemCalls.h"
#include "engine/textfile/RunPace.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

int prefetches(const FaultySystemCalls& system) {
    const auto counts = system.counts();
    const auto found = counts.find("prefetch");
    return found == counts.end() ? 0 : found->second;
}

// Waits, within a bound, until `count` prefetches were asked for.
bool reachesPrefetches(const FaultySystemCalls& system, int count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (prefetches(system) < count)
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// The run stays at its first file, so it looks as if it waits for the disk.
TEST(ReadAheadTest, StaysTheGivenNumberOfFilesAheadOfTheRun) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        dir.create("f" + std::to_string(i), "x");
        paths.push_back((dir / ("f" + std::to_string(i))).string());
    }
    paths[4].clear(); // a link, left to the run
    FaultySystemCalls system;
    { ReadAhead none(system, paths, 0); }
    EXPECT_EQ(prefetches(system), 0);
    {
        ReadAhead readAhead(system, paths, 2);
        ASSERT_TRUE(reachesPrefetches(system, 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(prefetches(system), 3); // files 0, 1 and 2 while the run is at 0
        readAhead.reached(6);
        ASSERT_TRUE(reachesPrefetches(system, 6)); // files 6 to 8; those passed need nothing
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(prefetches(system), 6);
    }
    EXPECT_EQ(prefetches(system), 6) << "went on after it was stopped";
}

// Only regular files are read ahead, and nothing waits: not a pipe without a writer, not a
// link, not a missing file.
TEST(ReadAheadTest, PrefetchTakesOnlyRegularFilesWithoutWaiting) {
    TempDir dir;
    dir.create("plain", "some bytes");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_symlink("plain", dir / "link");
    const struct {
        const char* name;
        int result;
        int error;
    } cases[] = {{"plain", 0, 0}, {"pipe", -1, EINVAL}, {"link", -1, ELOOP}, {"gone", -1, ENOENT}};
    for (const auto& c : cases) {
        errno = 0;
        EXPECT_EQ(systemCalls().prefetch((dir / c.name).c_str()), c.result) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
}

// Each step: milliseconds since the start, the file the run is at, whether it is slow then.
TEST(RunPaceTest, ARunIsSlowAfterTwoSlowLooksInARow) {
    struct Step {
        int milliseconds;
        std::size_t reached;
        bool slow;
    };
    const std::vector<std::vector<Step>> runs = {
        {{1, 1, false}, {2, 2, true}, {3, 50, false}},    // from the disk, then from memory
        {{1, 30, false}, {2, 60, false}, {3, 90, false}}, // from memory throughout
        {{1, 1, false}, {2, 40, false}, {3, 41, false}},  // one pause is not enough
        {{0, 0, false}, {1, 0, false}, {1, 0, false}},    // too short a look tells nothing
        {{5, 10, false}, {10, 12, true}},                 // long looks count by their length
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto start = RunPace::Clock::time_point{};
        RunPace pace(start);
        for (const Step& step : runs[r])
            EXPECT_EQ(
                pace.slowAfter(step.reached, start + std::chrono::milliseconds(step.milliseconds)),
                step.slow)
                << "run " << r << " at " << step.milliseconds << " ms";
    }
}

} // namespace
} // namespace fr::test
