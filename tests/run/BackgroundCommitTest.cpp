#include "engine/state/ErrorCodes.h"
#include "tests/run/RecordingWindow.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/ReplaceRun.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <unistd.h>

namespace fr {
namespace {

namespace fs = std::filesystem;
using test::CurrentDirectory;
using test::RecordingWindow;
using test::TempDir;

std::string formerOf(int n) {
    return "file " + std::to_string(n) + " foo\r\nfoo and foo\r\n";
}
std::string rewrittenOf(int n) {
    return "file " + std::to_string(n) + " foo+\r\nfoo+ and foo+\r\n";
}
std::string nameOf(int n) {
    return "f" + std::to_string(100 + n) + ".txt";
}

// A folder of `count` files that all match, and what a run over it shows.
class BackgroundCommitTest : public ::testing::Test {
protected:
    void makeFiles(int count) {
        for (int n = 0; n < count; ++n)
            dir.create(nameOf(n), formerOf(n));
    }

    // Runs foo -> foo+ over *.txt, so that a file rewritten twice shows it; `workers` 0 commits in
    // CLOSE itself.
    std::string run(std::size_t workers) {
        RecordingWindow window;
        test::runReplace(state, system, window, "foo", "foo+", workers);
        return window.record();
    }

    std::set<std::string> hiddenNames() const {
        std::set<std::string> hidden;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().front() == '.')
                hidden.insert(entry.path().filename().string());
        return hidden;
    }

    StartupConfig config;
    ProgramState state{config};
    test::FaultySystemCalls system;
    TempDir stateDir;
    test::StateFolderAt stateFolder{stateDir.path().string()};
    TempDir dir;
    CurrentDirectory cwd{dir.path()};
};

// Links that lead to listed files, before and after them, see each rewrite done: every
// file ends as it would with each commit finished in CLOSE.
TEST_F(BackgroundCommitTest, RunShowsAndWritesWhatCommitsInCloseDo) {
    auto makeScene = [this] {
        makeFiles(40);
        fs::create_symlink(nameOf(30), dir / "a-link.txt");
        fs::create_symlink(nameOf(3), dir / "z-link.txt");
        fs::create_hard_link(dir / nameOf(7), dir / "hard.txt");
    };
    auto contents = [this] {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            all.push_back(entry.path().filename().string() + ": " +
                          dir.readBack(entry.path().filename().string()));
        std::sort(all.begin(), all.end());
        return all;
    };
    makeScene();
    const std::string inClose = run(0);
    const std::vector<std::string> afterClose = contents();
    for (const auto& entry : fs::directory_iterator(dir.path()))
        fs::remove(entry.path());
    state.MatchesFound = state.FilesFound = 0;

    makeScene();
    EXPECT_EQ(run(3), inClose);
    EXPECT_EQ(contents(), afterClose);
    EXPECT_EQ(dir.readBack(nameOf(30)), "file 30 foo++\r\nfoo++ and foo++\r\n");
    EXPECT_EQ(hiddenNames(), std::set<std::string>{});
}

// Failures while many commits are in flight: each failed file is reported once, with the
// writing message, in file order, before the run ends. A file whose commit failed keeps its
// former content; one whose folder could not be flushed after its rename has its new content
// and is reported with 90; the others are rewritten. An fsync fails either way: that of a
// temporary file, or a folder flush that every rename it covered reports.
TEST_F(BackgroundCommitTest, FailuresAmongManyInFlightAreEachReportedOnceInFileOrder) {
    makeFiles(30);
    system.failAt("renameat", 4, EIO);
    system.failAt("renameat", 11, ENOSPC);
    system.failAt("renameat", 12, EIO);
    system.failAt("fchmod", 20, EIO);
    system.failAt("fsync", 30, EIO);
    const std::string record = run(4);

    const std::string message = "An error occurred while writing: f";
    std::map<int, int> codes; // by file
    std::vector<int> reported;
    for (std::size_t at = 0; (at = record.find(message, at)) != std::string::npos;) {
        at += message.size();
        const int n = std::stoi(record.substr(at, 3)) - 100;
        reported.push_back(n);
        codes[n] = std::stoi(record.substr(record.find("Error: (", at) + 8));
    }
    ASSERT_GE(reported.size(), 5u) << record;
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end())) << record;
    EXPECT_EQ(codes.size(), reported.size()) << "a file reported twice: " << record;
    EXPECT_TRUE(record.ends_with("EnableControls 18 19\n")) << record;
    for (int n = 0; n < 30; ++n) {
        const auto code = codes.find(n);
        const bool former = code != codes.end() && code->second != errorcode::fileSystemError;
        EXPECT_EQ(dir.readBack(nameOf(n)), former ? formerOf(n) : rewrittenOf(n)) << n;
    }
    EXPECT_EQ(state.FilesFound, 30);
    EXPECT_EQ(hiddenNames(), std::set<std::string>{});
}

} // namespace
} // namespace fr
