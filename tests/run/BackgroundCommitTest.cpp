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

/// Fails the rename that puts one file's new content in place, whichever thread makes it.
class FailingRenameOf : public test::FaultySystemCalls {
public:
    explicit FailingRenameOf(std::string name) : name_(std::move(name)) {}
    int renameat(int fromDirFd, const char* from, int toDirFd, const char* to) override {
        if (name_ == to) {
            errno = EIO;
            return -1;
        }
        return FaultySystemCalls::renameat(fromDirFd, from, toDirFd, to);
    }

private:
    std::string name_;
};

// The 7th file's commit fails in the background and the 8th cannot be opened: the 7th's box
// comes first, while the window shows its number, "Writing: " with its name and its last
// line; then the 8th file's progress comes back for its own box.
TEST_F(BackgroundCommitTest, AFailedCommitIsShownInFileOrderUnderItsOwnFile) {
    makeFiles(8);
    fs::permissions(dir / nameOf(7), fs::perms::owner_read, fs::perm_options::replace);
    FailingRenameOf failing(nameOf(6));
    test::RecordingWindow window({true, &state});
    test::runReplace(state, failing, window, "foo", "foo+", 3);
    const std::string record = window.record();
    const std::string writingBox = R"(SetControlText 16 "Writing: f106.txt     "
Redisplay 15 17 [FileNo 7, LineNo 2]
ShowMessage "An error occurred while writing: f106.txt     |Error: (5) Access Denied" [LineNo 2]
)";
    const std::string openingBox = R"(SetControlText 16 "Opening: f107.txt     "
Redisplay 15 17 [FileNo 8, LineNo 0]
ShowMessage "An error occurred while opening: f107.txt     |Error: (5) Access Denied" [LineNo 0]
)";
    const std::size_t writing = record.find(writingBox);
    ASSERT_NE(writing, std::string::npos) << record;
    EXPECT_LT(writing, record.find(openingBox)) << record;
    EXPECT_EQ(record.find("ShowMessage", writing + writingBox.size()),
              record.find(openingBox) + openingBox.find("ShowMessage"))
        << "no other box between: " << record;
    EXPECT_EQ(dir.readBack(nameOf(6)), formerOf(6));
    EXPECT_EQ(dir.readBack(nameOf(5)), rewrittenOf(5));
}

} // namespace
} // namespace fr
