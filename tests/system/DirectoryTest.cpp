#include "engine/system/Directory.h"

#include "engine/state/ErrorCodes.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace fr::test {
namespace {

class DirectoryTest : public ::testing::Test {
protected:
    TempDir dir;
    FaultySystemCalls system;
    Directory directory{system, ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                        dir.path().string()};
};

TEST_F(DirectoryTest, AFailedFlushIsReportedToTheCallsItCoveredOnly) {
    system.failAt("fsync", 2, EIO);
    EXPECT_EQ(directory.syncRenames(directory.renamed()), 0);
    EXPECT_EQ(directory.syncRenames(directory.renamed()), errorcode::fileSystemError);
    EXPECT_EQ(directory.syncRenames(directory.renamed()), 0);
    EXPECT_EQ(system.counts().at("fsync"), 3);
}

// A batch renames all its files first: the first sync covers every rename, the others find
// theirs already flushed, and a failed flush is reported to each rename it covered.
TEST_F(DirectoryTest, RenamesNotedBeforeOneFlushShareIt) {
    for (const bool flushFails : {false, true}) {
        if (flushFails)
            system.failFromNow("fsync", EIO);
        const int flushesBefore = flushFails ? system.counts().at("fsync") : 0;
        std::vector<std::uint64_t> tickets;
        for (int i = 0; i < 3; ++i)
            tickets.push_back(directory.renamed());
        for (const std::uint64_t ticket : tickets)
            EXPECT_EQ(directory.syncRenames(ticket), flushFails ? errorcode::fileSystemError : 0);
        EXPECT_EQ(system.counts().at("fsync") - flushesBefore, 1);
    }
}

// Callers at the same time are all answered, each by a flush that started after its call;
// while one flush runs, the callers that come meanwhile share the next.
TEST_F(DirectoryTest, CallsAtTheSameTimeShareFlushes) {
    constexpr int threads = 8;
    constexpr int callsEach = 50;
    std::vector<std::thread> callers;
    std::vector<int> failures(threads, 0);
    for (int t = 0; t < threads; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < callsEach; ++i)
                failures[t] += directory.syncRenames(directory.renamed()) != 0;
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(failures, std::vector<int>(threads, 0));
    EXPECT_LE(system.counts().at("fsync"), threads * callsEach);
    EXPECT_GE(system.counts().at("fsync"), callsEach);
}

} // namespace
} // namespace fr::test
