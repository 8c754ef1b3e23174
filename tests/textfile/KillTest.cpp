#include "engine/run/NullWindow.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/ReplaceRun.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

struct Contents {
    std::string former;
    std::string rewritten;
    std::vector<std::string> records;
};

// The new content is the shorter, so that an in-place rewrite cut short before the file
// is truncated leaves the tail of the former content behind the new one.
Contents largeFile() {
    Contents c;
    for (int i = 0; i < 20000; ++i) {
        c.former += "line " + std::to_string(i) + " of a file that is rewritten\r\n";
        c.records.push_back("new line " + std::to_string(i));
        c.rewritten += c.records.back() + "\r\n";
    }
    return c;
}

/// How the rewritten file lies: alone, so that a temporary file replaces it, or with a
/// second hard link elsewhere, so that it is rewritten in place under a journal.
enum class Layout { Plain, HardLinked };

std::string nameOf(Layout layout) {
    return layout == Layout::Plain ? "Plain" : "HardLinked";
}

void PrintTo(Layout layout, std::ostream* out) {
    *out << nameOf(layout);
}

std::string layoutName(const testing::TestParamInfo<Layout>& info) {
    return nameOf(info.param);
}

// Runs `work` in a child; `killBeforeCall` > 0 makes the child kill itself just before that
// system call. Returns the child's process id.
pid_t startKillable(int killBeforeCall, const std::function<bool(SystemCalls&)>& work) {
    const pid_t child = fork();
    if (child != 0)
        return child;
    FaultySystemCalls system;
    system.beforeEachCall = [killBeforeCall](int call) {
        if (call == killBeforeCall)
            raise(SIGKILL);
    };
    _exit(work(system) ? 0 : 1);
}

pid_t startRewrite(const fs::path& file, const std::vector<std::string>& records,
                   int killBeforeCall) {
    return startKillable(killBeforeCall, [&](SystemCalls& system) {
        FileUnderTest f(file.string(), system);
        return f.readAndRewrite(records) == 0;
    });
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> hiddenNamesIn(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (std::string& name : namesIn(folder))
        if (name.front() == '.')
            hidden.push_back(std::move(name));
    return hidden;
}

// The file lies in files/, its second link (if any) in links/, the state folder in state/.
class TextFileKill : public testing::TestWithParam<Layout> {
protected:
    const Contents c = largeFile();
    TempDir dir;
    StateFolderAt stateFolder{(dir / "state").string()};
    const fs::path file = dir / "files/f.txt";
    const fs::path link = dir / "links/f.txt";

    void SetUp() override {
        dir.create("files/f.txt", c.former);
        if (GetParam() == Layout::HardLinked) {
            fs::create_directories(link.parent_path());
            fs::create_hard_link(file, link);
        }
    }

    // Overwrites the file in place, so that a second link keeps sharing it. The state folder
    // goes too: every rewrite then makes the same calls as the one that was counted.
    void restoreFormer() const {
        dir.create("files/f.txt", c.former);
        fs::remove_all(dir / "state");
    }

    int callsOfOneRewrite() const {
        FaultySystemCalls system;
        FileUnderTest f(file.string(), system);
        EXPECT_EQ(f.readAndRewrite(c.records), 0);
        EXPECT_EQ(dir.readBack("files/f.txt"), c.rewritten);
        restoreFormer();
        int calls = 0;
        for (const auto& [name, count] : system.counts())
            calls += count;
        return calls;
    }

    void expectOneContent(const std::string& when) const {
        const std::string now = dir.readBack("files/f.txt");
        EXPECT_TRUE(now == c.former || now == c.rewritten)
            << when << ": " << now.size() << " bytes, neither content";
        if (GetParam() == Layout::HardLinked) {
            EXPECT_TRUE(fs::equivalent(file, link)) << when << ": the links were parted";
            EXPECT_EQ(dir.readBack("links/f.txt"), now) << when;
        }
    }

    // A replacing file takes effect at once; an in-place rewrite may leave a mix that the
    // next open plays back.
    void expectOneContentAfterKill(const std::string& when) const {
        if (GetParam() == Layout::Plain) {
            expectOneContent(when + ", before any open");
            EXPECT_LE(hiddenNamesIn(file.parent_path()).size(), 1u) << when;
        }
        FileUnderTest recovery(file.string());
        recovery.file.OPEN(0x22);
        EXPECT_EQ(recovery.error.ErrorCode, 0) << when;
        recovery.file.CLOSE();
        expectOneContent(when + ", after an open");
    }

    // A later rewrite completes and clears whatever the kill left beside the file.
    void expectCleanRewrite(const std::string& when) const {
        {
            FileUnderTest later(file.string());
            EXPECT_EQ(later.readAndRewrite(c.records), 0) << when;
        }
        EXPECT_EQ(dir.readBack("files/f.txt"), c.rewritten) << when;
        expectOneContent(when + ", after a later rewrite");
        EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{"f.txt"}) << when;
        EXPECT_EQ(namesIn(dir / "state/fr"), std::vector<std::string>{}) << when;
    }

    void expectRecoveredAfterKill(const std::string& when) const {
        expectOneContentAfterKill(when);
        expectCleanRewrite(when);
        restoreFormer();
    }
};

TEST_P(TextFileKill, AtEverySystemCallLeavesOldOrNewContent) {
    const int calls = callsOfOneRewrite();
    ASSERT_GT(calls, 10);
    for (int call = 1; call <= calls; ++call) {
        const pid_t child = startRewrite(file, c.records, call);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "call " << call;
        expectRecoveredAfterKill("killed before call " + std::to_string(call));
        if (HasFailure())
            return;
    }
}

TEST_P(TextFileKill, AtRandomMomentsLeavesOldOrNewContent) {
    const auto started = std::chrono::steady_clock::now();
    callsOfOneRewrite();
    const auto oneRun = std::chrono::steady_clock::now() - started;
    std::mt19937 random(12345);
    // Most kills fall in the second half of a run, where the new content is written.
    std::uniform_real_distribution<double> moment(0.2, 1.3);
    for (int kill = 0; kill < 12; ++kill) {
        const pid_t child = startRewrite(file, c.records, 0);
        std::this_thread::sleep_for(oneRun * moment(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        expectRecoveredAfterKill("random kill " + std::to_string(kill));
    }
}

// A run over several files whose commits finish in the background, killed before every
// third of its system calls in turn.
class BackgroundCommitKill : public testing::Test {
protected:
    static constexpr int files = 6;
    const Contents c = largeFile();
    TempDir dir;
    StateFolderAt stateFolder{(dir / "state").string()};

    static std::string nameOf(int n) { return "f" + std::to_string(n) + ".txt"; }

    void SetUp() override {
        for (int n = 0; n < files; ++n)
            dir.create("files/" + nameOf(n), c.former);
    }

    // Rewrites every "line " as "new line "; returns the number of files found.
    static int run(const fs::path& folder, SystemCalls& system) {
        CurrentDirectory cwd(folder);
        StartupConfig config;
        ProgramState state(config);
        NullWindow window;
        runReplace(state, system, window, "line ", "new line ", 3);
        return state.FilesFound;
    }

    pid_t startRun(int killBeforeCall) const {
        return startKillable(killBeforeCall, [this](SystemCalls& system) {
            return run(dir / "files", system) == files;
        });
    }
};

TEST_F(BackgroundCommitKill, AtEverySystemCallEachFileHoldsOldOrNewContent) {
    const std::string rewritten = [&] {
        std::string r;
        for (std::size_t i = 0; i < c.records.size(); ++i)
            r += "new line " + std::to_string(i) + " of a file that is rewritten\r\n";
        return r;
    }();
    FaultySystemCalls counter;
    ASSERT_EQ(run(dir / "files", counter), files);
    int calls = 0;
    for (const auto& [name, count] : counter.counts())
        calls += count;
    for (int call = 1; call <= calls; call += 3) {
        for (int n = 0; n < files; ++n)
            dir.create("files/" + nameOf(n), c.former);
        const pid_t child = startRun(call);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A batch takes the commits that came while the one before was flushed, so a run makes
        // a few calls more or fewer than the one counted: in its last quarter, a run may have
        // ended, its work done, before the call at which it was to be killed.
        const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ASSERT_TRUE(WIFSIGNALED(status) || (ended && call > calls - calls / 4)) << "call " << call;
        for (int n = 0; n < files; ++n) {
            const std::string now = dir.readBack("files/" + nameOf(n));
            EXPECT_TRUE(now == c.former || now == rewritten)
                << nameOf(n) << " killed before call " << call << ": neither content";
        }
        // Temporaries of commits that were in flight go with the next rewrite of their file.
        FaultySystemCalls later;
        run(dir / "files", later);
        EXPECT_EQ(hiddenNamesIn(dir / "files"), std::vector<std::string>{}) << "call " << call;
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextFileKill, testing::Values(Layout::Plain, Layout::HardLinked),
                         layoutName);

} // namespace
} // namespace fr::test
