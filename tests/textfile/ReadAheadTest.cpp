#include "engine/textfile/ReadAhead.h"

#include "engine/system/SystemCalls.h"
#include "engine/textfile/RunPace.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

// The real calls, with the paths that were read ahead in the order asked for.
class PrefetchRecorder : public FaultySystemCalls {
public:
    int prefetch(const char* path) override {
        {
            std::lock_guard lock(mutex_);
            paths_.emplace_back(path);
        }
        return FaultySystemCalls::prefetch(path);
    }
    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

// Files f0 to f<count - 1> of `dir`, in that order, the one at `link` listed as a link.
FileList listed(const TempDir& dir, int count, int link) {
    FileList files;
    for (int i = 0; i < count; ++i) {
        files.MFQ.NAME = "f" + std::to_string(i);
        files.MFQ.DIRECTORY = dir.path().string() + "/";
        files.MFQ.isLink = i == link;
        files.add();
    }
    return files;
}

std::vector<std::string> pathsOf(const FileList& files) {
    std::vector<std::string> paths;
    for (std::int32_t n = 1; n <= files.count(); ++n)
        paths.push_back(files.at(n).path());
    return paths;
}

// Waits, within a bound, until `path` was read ahead.
bool readsAhead(const PrefetchRecorder& system, const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const std::vector<std::string> paths = system.paths();
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The run passes a file every few milliseconds until reading ahead starts, then stays.
TEST(ReadAheadTest, StaysTheGivenNumberOfFilesAheadOfTheRun) {
    TempDir dir;
    for (int i = 0; i < 40; ++i)
        dir.create("f" + std::to_string(i), "x");
    const FileList files = listed(dir, 40, 32); // 32 a link, left to the run
    const std::vector<std::string> paths = pathsOf(files);
    PrefetchRecorder system;
    { ReadAhead none(system, files, 0); }
    EXPECT_TRUE(system.paths().empty());
    {
        ReadAhead readAhead(system, files, 2);
        std::size_t reached = 0;
        while (system.paths().empty() && reached < 25) {
            readAhead.reached(++reached);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        ASSERT_TRUE(readsAhead(system, paths[reached + 2]));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> asked = system.paths();
        EXPECT_EQ(asked.back(), paths[reached + 2]) << "not " << 2 << " files ahead";
        EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end(), [&](auto& a, auto& b) {
            return std::find(paths.begin(), paths.end(), a) <
                   std::find(paths.begin(), paths.end(), b);
        })) << "read ahead out of order or twice";
        readAhead.reached(31);
        ASSERT_TRUE(readsAhead(system, paths[33])); // 32 is left to the run
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        asked = system.paths();
        EXPECT_EQ(asked.back(), paths[33]);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), paths[32]), 0);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), paths[30]), 0) << "a passed file";
    }
    const std::size_t asked = system.paths().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(system.paths().size(), asked) << "went on after it was stopped";
}

// A run that stays at its first file while the folder is listed, and then takes its files
// from memory, is not taken for one that waits for the disk.
TEST(ReadAheadTest, AStallAtTheFirstFileReadsNothingAhead) {
    TempDir dir;
    const FileList files = listed(dir, 400, 400);
    PrefetchRecorder system;
    {
        ReadAhead readAhead(system, files, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        for (std::size_t reached = 1; reached < 400; ++reached)
            readAhead.reached(reached);
    }
    EXPECT_TRUE(system.paths().empty());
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
        {{1, 0, false}, {20, 0, false}, {21, 1, false}, {22, 60, false}}, // a stall at the start
        {{1, 1, false}, {9, 1, false}, {10, 2, true}}, // a stall between slow looks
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
