#include "engine/textfile/ReadAhead.h"

#include "engine/textfile/SystemCalls.h"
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
        ASSERT_TRUE(reachesPrefetches(system, 8)); // up to file 8, the empty path passed over
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(prefetches(system), 8);
    }
    EXPECT_EQ(prefetches(system), 8) << "went on after it was stopped";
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

} // namespace
} // namespace fr::test
