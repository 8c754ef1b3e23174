/*
 * Tests counting ahead, where a worker counts files while the run is still at earlier ones, and
 * checks that the run shows for f.txt what it would show counting the file itself. AheadGate wraps
 * the faulty system calls: it tells the worker from the run by open mode, holds the run at a.txt
 * until the worker opens g.txt, can fail one worker call on f.txt with EIO, and counts the run's
 * reads of f.txt. Each case builds a fresh gate and compares the outcome with the one a run
 * without counting ahead gives, then uses runReads to tell whether the worker's count was taken
 * over.
 */
#include "tests/run/SearchOnlyRun.h"
#include "tests/support/FaultySystemCalls.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace fr {
namespace {

bool endsWith(const char* path, std::string_view name) {
    return std::string_view(path).ends_with(name);
}

// The system calls of a run over a.txt to g.txt, held so that the run opens a.txt only once
// the worker has gone on from f.txt to g.txt: the run then finds f.txt counted when its turn
// comes. The
// worker's calls on f.txt can be made to fail, and the run's own reads of f.txt are counted.
class AheadGate : public test::FaultySystemCalls {
public:
    /// The worker's call of this name on f.txt fails with EIO.
    std::string failAhead;
    /// Runs just before the run opens f.txt.
    std::function<void()> beforeRunOpens;
    /// Whether the run's opening of a.txt waits for the worker.
    bool holdTheRun = true;

    // Read under the mutex because the worker thread writes these counts while the test thread may
    // read them.
    int workerOpens() const {
        std::lock_guard lock(gateMutex_);
        return workerOpens_;
    }
    int runReads() const {
        std::lock_guard lock(gateMutex_);
        return runReads_;
    }

    int open(const char* path, int flags, mode_t mode) override {
        // Any open with another access mode is taken as the run's own.
        const bool byWorker = (flags & O_ACCMODE) == O_RDONLY;
        // The run waits at a.txt until the worker reaches g.txt or 10 seconds pass, so the worker
        // is already past f.txt when the run comes to it.
        if (!byWorker && endsWith(path, "a.txt") && holdTheRun)
            waitForWorker();
        if (!byWorker && endsWith(path, "f.txt") && beforeRunOpens)
            beforeRunOpens();
        // Reaching g.txt means f.txt is behind the worker, so it is marked done before the open
        // itself.
        if (byWorker && endsWith(path, "g.txt"))
            markWorkerDone();
        // Fails before the real open, so no worker descriptor for f.txt is stored and the later
        // checks never match it.
        if (byWorker && endsWith(path, "f.txt") && failAhead == "open") {
            errno = EIO;
            return -1;
        }
        const int fd = FaultySystemCalls::open(path, flags, mode);
        std::lock_guard lock(gateMutex_);
        // Directory opens are left out so the count covers only files; a failed worker open is
        // counted as well.
        workerOpens_ += byWorker && (flags & O_DIRECTORY) == 0 ? 1 : 0;
        // Only descriptors of f.txt are kept, one per side, so the injected failures and the read
        // count apply to f.txt alone.
        if (fd >= 0 && endsWith(path, "f.txt")) {
            (byWorker ? workerFd_ : runFd_) = fd;
        }
        return fd;
    }
    int close(int fd) override {
        {
            std::lock_guard lock(gateMutex_);
            // Forgetting the descriptor on close matters because the same number can come back
            // from the run's own open, whose calls would then fail; -2 matches no real descriptor.
            if (fd == workerFd_)
                workerFd_ = -2;
        }
        return FaultySystemCalls::close(fd);
    }
    int fstat(int fd, struct stat* info) override {
        return failsAhead("fstat", fd) ? -1 : FaultySystemCalls::fstat(fd, info);
    }
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
        {
            std::lock_guard lock(gateMutex_);
            // Counted before the failure check, and only for the run's descriptor.
            runReads_ += fd == runFd_ ? 1 : 0;
        }
        return failsAhead("pread", fd) ? -1 : FaultySystemCalls::pread(fd, buffer, count, offset);
    }
    int fcntlLock(int fd, int command, struct flock* lock) override {
        return failsAhead("fcntlLock", fd) ? -1 : FaultySystemCalls::fcntlLock(fd, command, lock);
    }

private:
    bool isWorkerFd(int fd) {
        std::lock_guard lock(gateMutex_);
        return fd == workerFd_;
    }
    bool failsAhead(const std::string& call, int fd) {
        if (call != failAhead || !isWorkerFd(fd))
            return false;
        errno = EIO;
        return true;
    }
    void markWorkerDone() {
        std::lock_guard lock(gateMutex_);
        workerDone_ = true;
        done_.notify_all();
    }
    void waitForWorker() {
        std::unique_lock lock(gateMutex_);
        // The predicate covers a notify that comes before the wait; the 10-second limit lets the
        // run go on if the worker never reaches g.txt.
        done_.wait_for(lock, std::chrono::seconds(10), [&] { return workerDone_; });
    }

    mutable std::mutex gateMutex_;
    std::condition_variable done_;
    bool workerDone_ = false;
    int workerFd_ = -2;
    int runFd_ = -2;
    int runReads_ = 0;
    int workerOpens_ = 0;
};

class ScanAheadTest : public test::SearchOnlyRun {
protected:
    void SetUp() override {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        // With one usable core nothing is counted ahead, so the expectations of the tests below
        // would not hold.
        if (sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) < 2)
            GTEST_SKIP() << "no second core: nothing is counted ahead";
    }

    test::ScanOutcome runAhead(const std::string& content, const std::string& search,
                               AheadGate& gate) {
        return SearchOnlyRun::runAhead(content, search, gate, record);
    }

    std::string record;
};

const std::string plain = "needle\r\n\tNeedle x needle\r\nno\r\nlast needle";
const test::ScanOutcome plainOutcome{4, 4, false};

TEST_F(ScanAheadTest, FilesCountAheadAsTheRunCountsThem) {
    for (const test::SearchOnlyCase& c : test::searchOnlyCases()) {
        SCOPED_TRACE(c.name);
        AheadGate gate;
        EXPECT_EQ(runAhead(c.content, c.search, gate), c.expected) << record;
        // a.txt to e.txt and g.txt are empty, so f.txt is the only file that can be found.
        EXPECT_EQ(state.FilesFound, c.expected.matches > 0 && !c.expected.rejected ? 1 : 0);
    }
}

TEST_F(ScanAheadTest, CountedFileIsOpenedButNotReadAgain) {
    AheadGate gate;
    EXPECT_EQ(runAhead(plain, "needle", gate), plainOutcome) << record;
    // No run read of f.txt means the worker's count was used, while the Reading line shows the run
    // still opened the file.
    EXPECT_EQ(gate.runReads(), 0);
    EXPECT_NE(record.find("SetControlText 16 \"Reading: f.txt"), std::string::npos) << record;
}

// Whatever happened to the file after it was counted, the run counts what it opened.
TEST_F(ScanAheadTest, FileChangedSinceItWasCountedIsReadAgain) {
    const std::string longer = plain + "\r\nneedle needle\r\n";
    const std::string sameSize = "noodle\r\n\tNeedle x needle\r\nno\r\nlast needle";
    const struct {
        const char* name;
        std::function<void(const test::TempDir&)> change;
        test::ScanOutcome expected;
    } cases[] = {
        {"rewritten, same size",
         [&](const test::TempDir& d) {
             // File times may tick only every few milliseconds.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             // Same size as plain with "needle" turned into "noodle", so only the file time can
             // differ: 3 matches over 4 lines.
             d.create("f.txt", sameSize);
         },
         {3, 4, false}},
        {"grown", [&](const test::TempDir& d) { d.create("f.txt", longer); }, {6, 5, false}},
        {"replaced by another file",
         [&](const test::TempDir& d) {
             // Renaming a new file over f.txt puts a different file under the name, with one match
             // on one line.
             d.create("new.tmp", "needle\r\n");
             std::filesystem::rename(d / "new.tmp", d / "f.txt");
         },
         {1, 1, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AheadGate gate;
        // The change comes after the worker has counted f.txt and just before the run opens it.
        gate.beforeRunOpens = [&] { c.change(dir); };
        EXPECT_EQ(runAhead(plain, "needle", gate), c.expected) << record;
        EXPECT_GT(gate.runReads(), 0);
    }
}

// Another copy of fr holds the file for writing while the worker would read it: the worker
// leaves it, and the run reads it once the lock is gone.
TEST_F(ScanAheadTest, FileHeldForWritingIsLeftToTheRun) {
    dir.create("f.txt", plain);
    // An open-file-description lock conflicts even with locks this same process takes through
    // another descriptor, unlike a classic POSIX lock.
    const int held = ::open((dir / "f.txt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Zero-initialized, so l_start and l_len are 0 and the lock covers the whole file.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    AheadGate gate;
    // Closing the descriptor drops the lock before the run opens f.txt.
    gate.beforeRunOpens = [&] { ::close(held); };
    EXPECT_EQ(runAhead(plain, "needle", gate), plainOutcome) << record;
    EXPECT_GT(gate.runReads(), 0);
}

TEST_F(ScanAheadTest, WorkerFailureLeavesTheFileToTheRun) {
    // A worker failure must show no message and must leave f.txt to the run, which then reads it
    // itself.
    for (const char* call : {"open", "fstat", "pread", "fcntlLock"}) {
        SCOPED_TRACE(call);
        AheadGate gate;
        gate.failAhead = call;
        EXPECT_EQ(runAhead(plain, "needle", gate), plainOutcome) << record;
        EXPECT_EQ(record.find("ShowMessage"), std::string::npos) << record;
        EXPECT_GT(gate.runReads(), 0);
    }
}

TEST_F(ScanAheadTest, OnOneCoreTheRunCountsEveryFileItself) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Pins the calling thread to the first core it may use; a thread started later from it
    // inherits that setting.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    AheadGate gate;
    // The worker is not expected to reach g.txt here, so holding the run would only make it wait
    // out the 10-second limit.
    gate.holdTheRun = false;
    const test::ScanOutcome outcome = runAhead(plain, "needle", gate);
    // Restored before the checks so that the following tests run on all cores again.
    sched_setaffinity(0, sizeof all, &all);
    EXPECT_EQ(outcome, plainOutcome) << record;
    EXPECT_EQ(gate.workerOpens(), 0);
    EXPECT_GT(gate.runReads(), 0);
}

} // namespace
} // namespace fr
