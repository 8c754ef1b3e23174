#include "engine/filelist/BuildFileList.h"
#include "engine/run/ProcessFiles.h"
#include "tests/run/RecordingWindow.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define FR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FR_ADDRESS_SANITIZER 1
#endif
#endif

namespace fr {
namespace {

using test::CurrentDirectory;
using test::RecordingWindow;
using test::TempDir;

// AddressSanitizer reserves terabytes of shadow memory, so no address-space limit can hold.
#ifdef FR_ADDRESS_SANITIZER
constexpr bool addressLimitWorks = false;
#else
constexpr bool addressLimitWorks = true;
#endif

constexpr off_t sparseSize = off_t{40} << 30;

struct RunResult {
    std::int32_t matches = 0;
    std::int32_t files = 0;
    std::string record;
    bool roomAfterRun = true;
};

// One run over every *.txt file of the current directory; `state` is fresh.
RunResult runOverTextFiles(ProgramState& state, std::string_view search, std::string_view replace) {
    state.FileMask = "*.txt";
    BuildFileList(state);
    state.SearchText = search;
    state.ReplaceText = replace;
    RecordingWindow window({false, nullptr});
    TextFile file(state.Error, state.TextFileName);
    ProcessFiles(state, file, window);
    return {state.MatchesFound, state.FilesFound, window.record()};
}

// Where roomFor's block lay: the address escapes, so the block cannot be optimized away.
char* volatile lastBlock = nullptr;

// Whether a block of `bytes` can be had now.
bool roomFor(std::size_t bytes) {
    try {
        std::vector<char> block(bytes);
        lastBlock = block.data();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::size_t mappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string readAll(int fd) {
    std::string bytes;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(got));
    return bytes;
}

constexpr int limitNotSet = 100;
constexpr int exceptionEscaped = 101;

struct ChildOutcome {
    int exitCode = -1; // -1: the child did not exit normally
    std::string output;
};

// Forks a child whose address space may grow by `headroom` bytes beyond what it maps at the
// fork, and runs `body` there. The child's exit code is `body`'s result, or limitNotSet or
// exceptionEscaped; whatever `body` writes to the given descriptor comes back as `output`.
template <typename Body> ChildOutcome runUnderAddressLimit(std::size_t headroom, Body body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const rlim_t limit = mappedBytes() + headroom;
        const rlimit addressLimit{limit, limit};
        if (setrlimit(RLIMIT_AS, &addressLimit) != 0)
            _exit(limitNotSet);
        // An exception must not reach the test framework, which would go on in the child.
        try {
            _exit(body(pipeFds[1]));
        } catch (...) {
            _exit(exceptionEscaped);
        }
    }
    close(pipeFds[1]);
    ChildOutcome outcome;
    outcome.output = readAll(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

constexpr std::size_t headroom = 32 << 20;

// Sends "matches files room\n" and the window record; room tells whether three quarters of
// the headroom can still be had while the program state lives on after the run.
int sendRun(int fd, std::string_view search, std::string_view replace) {
    const StartupConfig config;
    ProgramState state(config);
    const RunResult result = runOverTextFiles(state, search, replace);
    const std::string counts = std::to_string(result.matches) + " " + std::to_string(result.files) +
                               " " + std::to_string(roomFor(headroom / 4 * 3)) + "\n";
    return writeAll(fd, counts + result.record) ? 0 : 1;
}

RunResult receivedRun(const std::string& output) {
    RunResult result;
    const std::size_t lineEnd = output.find('\n');
    int room = 0;
    if (lineEnd == std::string::npos ||
        std::sscanf(output.c_str(), "%d %d %d", &result.matches, &result.files, &room) != 3)
        return {0, 0, "unreadable: " + output, false};
    result.roomAfterRun = room != 0;
    result.record = output.substr(lineEnd + 1);
    return result;
}

class MemoryLimitTest : public ::testing::Test {
protected:
    TempDir dir;
    CurrentDirectory cwd{dir.path()};
};

TEST_F(MemoryLimitTest, SparseFileOf40GiBIsReportedAndTheRunGoesOn) {
    dir.create("a.txt", "foo\r\n");
    dir.create("b.txt", "");
    dir.create("c.txt", "foo\r\n");
    if (truncate("b.txt", sparseSize) != 0)
        GTEST_SKIP() << "no sparse file of 40 GiB here: " << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(stat("b.txt", &before), 0);

    for (const bool searchOnly : {true, false}) {
        SCOPED_TRACE(searchOnly ? "search only" : "replace");
        const StartupConfig config;
        ProgramState state(config);
        const RunResult result = runOverTextFiles(state, "foo", searchOnly ? "" : "bar");
        // Its NUL bytes are one line far beyond 256 bytes.
        EXPECT_NE(result.record.find(R"(SetControlText 16 "Reading: b.txt        "
ShowMessage "The line-length of b.txt        exceeds 256. Can not process this file"
SetControlText 16 "Opening: c.txt        "
SetControlText 16 "Reading: c.txt        "
)"),
                  std::string::npos)
            << result.record;
        EXPECT_EQ(result.matches, 2);
        EXPECT_EQ(result.files, 2);
    }
    EXPECT_EQ(dir.readBack("a.txt"), "bar\r\n");
    EXPECT_EQ(dir.readBack("c.txt"), "bar\r\n");
    struct stat after {};
    ASSERT_EQ(stat("b.txt", &after), 0);
    EXPECT_EQ(after.st_size, sparseSize);
    // Still nothing but holes, so still nothing but NUL bytes.
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// 48 MiB of short lines: kept as lines they take far more than the headroom.
std::string manyShortLines() {
    std::string content;
    content.reserve(48 << 20);
    while (content.size() < (48 << 20))
        content += "foo\r\n";
    return content;
}

TEST_F(MemoryLimitTest, FileWhoseLinesExceedTheAddressSpaceIsReportedWithCode8) {
    if (!addressLimitWorks)
        GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
    dir.create("a.txt", "foo\r\n");
    const std::size_t bigLines = [this] {
        const std::string content = manyShortLines();
        dir.create("b.txt", content);
        return content.size() / 5;
    }();
    dir.create("c.txt", "foo\r\n");

    const ChildOutcome searched =
        runUnderAddressLimit(headroom, [](int fd) { return sendRun(fd, "foo", ""); });
    ASSERT_EQ(searched.exitCode, 0) << searched.output;
    const RunResult searchOnly = receivedRun(searched.output);
    EXPECT_EQ(searchOnly.record.find("ShowMessage"), std::string::npos) << searchOnly.record;
    EXPECT_EQ(searchOnly.matches, static_cast<std::int32_t>(bigLines) + 2);
    EXPECT_EQ(searchOnly.files, 3);
    EXPECT_TRUE(searchOnly.roomAfterRun);

    const ChildOutcome replaced =
        runUnderAddressLimit(headroom, [](int fd) { return sendRun(fd, "foo", "bar"); });
    ASSERT_EQ(replaced.exitCode, 0) << replaced.output;
    const RunResult replace = receivedRun(replaced.output);
    EXPECT_NE(replace.record.find(R"(SetControlText 16 "Reading: b.txt        "
ShowMessage "An error occurred while reading: b.txt        |Error: (8) Insufficient Memory"
SetControlText 16 "Opening: c.txt        "
SetControlText 16 "Reading: c.txt        "
SetControlText 16 "Writing: c.txt        "
)"),
              std::string::npos)
        << replace.record;
    EXPECT_EQ(replace.files, 2);
    EXPECT_TRUE(replace.roomAfterRun) << "the rejected file's lines still take the memory";
    EXPECT_EQ(dir.readBack("a.txt"), "bar\r\n");
    EXPECT_EQ(dir.readBack("c.txt"), "bar\r\n");
    EXPECT_TRUE(dir.readBack("b.txt") == manyShortLines()) << "b.txt changed";
}

// What the child found, as its exit code.
enum LineBufferCheck : int {
    bufferHeld = 0,
    neverFull = 1,
    linesLost = 2,
    noRoomAfterRelease = 3,
};

int fillUntilFull(int) {
    LineBuffer buffer;
    const std::map<std::int32_t, std::string> noTexts;
    ErrorState error(noTexts);
    const std::string line(200, 'x');
    std::int32_t added = 0;
    for (;; ++added) {
        if (added == 10'000'000)
            return neverFull;
        buffer.BUF.REGEL = std::to_string(added) + line;
        if (!buffer.add())
            break;
    }
    buffer.fetch(added, error);
    const std::string last = std::to_string(added - 1) + line;
    if (buffer.count() != added || error.ErrorCode != 0 || buffer.BUF.REGEL.clipped() != last)
        return linesLost;
    buffer.release();
    return roomFor(headroom / 4 * 3) ? bufferHeld : noRoomAfterRelease;
}

TEST(LineBufferMemory, FullBufferRefusesTheLineKeepsTheOthersAndReleaseGivesRoom) {
    if (!addressLimitWorks)
        GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
    EXPECT_EQ(runUnderAddressLimit(headroom, fillUntilFull).exitCode, bufferHeld)
        << "1: never full, 2: lines lost, 3: no room after release, 101: exception escaped";
}

} // namespace
} // namespace fr
