/*
 * Drives ProcessFiles over lists built by BuildFileList inside a temporary working directory. It
 * compares, as text, every call the run makes on a RecordingWindow, along with the files' new
 * contents and the match and file counts left in ProgramState. A FaultySystemCalls handed to
 * TextFile makes chosen system calls fail or slow down, which reaches the prefetch, read, write
 * and commit error paths. The fixture keeps one ProgramState across calls: run lists the files
 * once, and runAgain repeats a run over that same list, for example after a file was removed or
 * swapped.
 */
#include "engine/run/ProcessFiles.h"

#include "engine/filelist/BuildFileList.h"
#include "tests/run/RecordingWindow.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fr {
namespace {

using test::CurrentDirectory;
using test::framed;
using test::RecordingWindow;
using test::TempDir;

// Member order matters: state is built from config, stateFolder gets stateDir's path, and cwd
// makes dir the current directory, so every relative name a test uses resolves inside dir for the
// fixture's life.
class ProcessFilesTest : public ::testing::Test {
protected:
    // Lists the mask and runs over it; returns what the window was asked to do.
    std::string run(std::string_view mask, std::string_view search, std::string_view replace,
                    bool ignoreCase = false, RecordingWindow::Options options = {false, nullptr}) {
        // Listing fills state.FileList; runAgain works only on that list, so files created or
        // removed afterwards are not listed again.
        state.FileMask = mask;
        BuildFileList(state);
        return runAgain(search, replace, ignoreCase, options);
    }

    // Each run gets fresh texts and a fresh window, so the record holds only this run's calls,
    // while the counts in state carry over, as the search-only test shows by doubling them.
    std::string runAgain(std::string_view search, std::string_view replace, bool ignoreCase,
                         RecordingWindow::Options options = {false, nullptr}) {
        state.SearchText = search;
        state.ReplaceText = replace;
        state.IgnoreCase = ignoreCase ? 1 : 0;
        RecordingWindow window(options);
        // Only the run's own file access goes through the faulty system calls.
        TextFile file(state.Error, state.TextFileName, system);
        ProcessFiles(state, file, window);
        return window.record();
    }

    StartupConfig config;
    ProgramState state{config};
    test::FaultySystemCalls system;
    TempDir stateDir;
    test::StateFolderAt stateFolder{stateDir.path().string()};
    TempDir dir;
    CurrentDirectory cwd{dir.path()};
};

// Controls 18 and 19 are disabled and the cursor is busy for the whole run; b.txt has no match, so
// it gets no Writing step.
TEST_F(ProcessFilesTest, SmallRunShowsProgressAndRewritesChangedFiles) {
    dir.create("a.txt", "foo bar\r\nno\r\nfoo foo\r\n");
    dir.create("b.txt", "nothing here\r\n");
    EXPECT_EQ(run("*.txt", "foo", "baz"), R"(DisableControls 18 19
SetWindowCursor busy
SetControlText 16 "Opening: a.txt        "
SetControlText 16 "Reading: a.txt        "
SetControlText 16 "Writing: a.txt        "
SetControlText 16 "Opening: b.txt        "
SetControlText 16 "Reading: b.txt        "
SetWindowCursor standard
SetControlText 16 ""
EnableControls 18 19
)");
    EXPECT_EQ(framed(dir.readBack("a.txt")), framed("baz bar\r\nno\r\nbaz baz\r\n"));
    EXPECT_EQ(framed(dir.readBack("b.txt")), framed("nothing here\r\n"));
    // a.txt has three matches, and only a file with a match is counted, so b.txt adds nothing to
    // FilesFound.
    EXPECT_EQ(state.MatchesFound, 3);
    EXPECT_EQ(state.FilesFound, 1);
    EXPECT_EQ(state.ReplaceText.clipped(), "baz");
    // The listing leaves the status fields to the run, which fills them as it opens a file.
    EXPECT_EQ(state.FileList.MFQ.NAME, "b.txt");
    EXPECT_EQ(state.FileList.MFQ.SIZE, 14);
    EXPECT_GT(state.FileList.MFQ.DATE, 0);
}

// Reading ahead is only a hint: when it fails, the run reads each file itself. Each call is
// slowed down, so that the run looks as if it waited for the disk and reads ahead.
TEST_F(ProcessFilesTest, FailingReadAheadChangesNothing) {
    // Every later prefetch fails with EIO, and each call on the faulty system first sleeps 200
    // microseconds.
    system.failFromNow("prefetch", EIO);
    system.beforeEachCall = [](int) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    for (int i = 0; i < 40; ++i)
        dir.create("f" + std::to_string(i) + ".txt", "foo\r\n");
    const std::string record = run("*.txt", "foo", "bar");
    EXPECT_EQ(record.find("ShowMessage"), std::string::npos) << record;
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(dir.readBack("f" + std::to_string(i) + ".txt"), "bar\r\n");
    EXPECT_EQ(state.FilesFound, 40);
    // The run did try to read ahead, so the failing path was really taken.
    EXPECT_GT(system.counts()["prefetch"], 0);
}

TEST_F(ProcessFilesTest, RedisplaysShowEachStep) {
    dir.create("x.txt", "foo\r\nbar\r\n");
    EXPECT_EQ(run("x.txt", "foo", "qux", false, {true, &state}), R"(DisableControls 18 19
SetWindowCursor busy
SetControlText 16 "Opening: x.txt        "
Redisplay 15 17 [FileNo 1, LineNo 0]
SetControlText 16 "Reading: x.txt        "
Redisplay 16
Redisplay 17 [LineNo 1]
Redisplay 13 [MatchesFound 1]
Redisplay 17 [LineNo 2]
Redisplay 14 [FilesFound 1]
SetControlText 16 "Writing: x.txt        "
Redisplay 16 17 [LineNo 0]
Redisplay 17 [LineNo 1]
Redisplay 17 [LineNo 2]
SetWindowCursor standard
SetControlText 16 ""
Redisplay 15 17 [FileNo 0, LineNo 0]
EnableControls 18 19
)");
}

TEST_F(ProcessFilesTest, SearchOnlyCountsEveryMatchAndChangesNothing) {
    std::string manyMatches;
    for (int i = 0; i < 100; ++i)
        manyMatches += "rE";
    // "here" holds one "re", and the line of 100 "rE" pairs holds 100 more without overlap when
    // case is ignored, so one run counts 101.
    const std::string content = "here\r\n" + manyMatches + "\r\n";
    dir.create("s.txt", content);
    // An old modification time set here shows below that a search-only run never writes the file.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "s.txt", old, 0), 0);

    // An empty replacement means search only: field 9 shows the placeholder during the run and is
    // cleared again before the controls come back.
    EXPECT_EQ(run("s.txt", "re", "", true, {true, &state}), R"(DisableControls 18 19
SetWindowCursor busy
Redisplay 9 [ReplaceText "-= Searching only : No replace =-"]
SetControlText 16 "Opening: s.txt        "
Redisplay 15 17 [FileNo 1, LineNo 0]
SetControlText 16 "Reading: s.txt        "
Redisplay 16
Redisplay 17 [LineNo 1]
Redisplay 13 [MatchesFound 1]
Redisplay 17 [LineNo 2]
Redisplay 13 [MatchesFound 101]
Redisplay 14 [FilesFound 1]
SetWindowCursor standard
SetControlText 16 ""
Redisplay 15 17 [FileNo 0, LineNo 0]
Redisplay 9 [ReplaceText ""]
EnableControls 18 19
)");
    // A second run over the same list adds to the counts: 101 + 101 matches and 1 + 1 files.
    runAgain("re", "", true);
    EXPECT_EQ(state.MatchesFound, 202);
    EXPECT_EQ(state.FilesFound, 2);
    EXPECT_EQ(framed(dir.readBack("s.txt")), framed(content));
    struct stat info {};
    ASSERT_EQ(stat("s.txt", &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
}

// Each file but ok.txt fails to open its own way. gone.txt is removed after listing (error 2),
// locked.txt is held under an open-file-description write lock (error 5), and ro.txt is made
// read-only (error 5).
TEST_F(ProcessFilesTest, FilesThatCannotBeOpenedAreReportedAndSkipped) {
    for (auto name : {"gone.txt", "locked.txt", "ok.txt", "ro.txt"})
        dir.create(name, "foo\r\n");
    ASSERT_EQ(chmod((dir / "ro.txt").c_str(), 0444), 0);
    const int holder = open((dir / "locked.txt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);

    state.FileMask = "*.txt";
    BuildFileList(state);
    std::filesystem::remove(dir / "gone.txt");
    // Both modes must report the same open errors, so even a search-only run refuses the read-only
    // and locked files, and the run goes on past each message.
    for (const bool searchOnly : {true, false}) {
        SCOPED_TRACE(searchOnly ? "search only" : "replace");
        const std::string record = runAgain("foo", searchOnly ? "" : "bar", false);
        EXPECT_NE(
            record.find(
                R"(ShowMessage "An error occurred while opening: gone.txt     |Error: (2) File Not Found"
SetControlText 16 "Opening: locked.txt   "
ShowMessage "An error occurred while opening: locked.txt   |Error: (5) Access Denied"
SetControlText 16 "Opening: ok.txt       "
SetControlText 16 "Reading: ok.txt       "
)"),
            std::string::npos)
            << record;
        EXPECT_NE(record.find(R"(SetControlText 16 "Opening: ro.txt       "
ShowMessage "An error occurred while opening: ro.txt       |Error: (5) Access Denied"
)"),
                  std::string::npos)
            << record;
    }
    close(holder);
    // ok.txt is counted once per run, and the refused files keep their content.
    EXPECT_EQ(state.FilesFound, 2);
    EXPECT_EQ(dir.readBack("ok.txt"), "bar\r\n");
    EXPECT_EQ(dir.readBack("locked.txt"), "foo\r\n");
    EXPECT_EQ(dir.readBack("ro.txt"), "foo\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.txt"));
}

struct OneFileCase {
    const char* name;
    std::string content;
    std::string search;
    std::string replace;
    bool ignoreCase;
    std::string message; // "" when none is expected
    std::string newContent;
    std::int32_t matches;
    std::int32_t files;
    // Lets gtest print a case by its name alone.
    friend void PrintTo(const OneFileCase& c, std::ostream* out) { *out << c.name; }
};

// "f.txt" is padded with spaces to twelve characters and then gets one more space before the next
// word.
const std::string overLong =
    "The line-length of f.txt        exceeds 256. Can not process this file";
// Followed by "foo", x253 makes a 256-character line and x254 one of 257; x255 plus "yy" is 257
// too.
const std::string x253(253, 'x');
const std::string x254(254, 'x');
const std::string x255(255, 'x');

// Trailing spaces are dropped from key, replacement and lines, so "ab   " and "x  " act as "ab"
// and "x". A tab becomes eight spaces, and a last line without CR LF gets one. A line over 256
// columns, before or after replacing or after tab expansion (32 tabs already fill 256), leaves the
// file unchanged and uncounted, though matches counted before the refusal stay.
const OneFileCase oneFileCases[] = {
    {"TrailingSpacesNeverPartOfKeyOrText", "ab ab\r\n", "ab   ", "x  ", false, "", "x x\r\n", 2, 1},
    {"IgnoreCaseKeepsOtherLetters", "xAbCx\r\n", "abc", "-", true, "", "x-x\r\n", 1, 1},
    {"CaseRespectedWithoutFlag", "xAbCx\r\n", "abc", "-", false, "", "xAbCx\r\n", 0, 0},
    {"EveryLinePassesTheLineFormat", "a  \r\n\tb\r\nlast foo", "foo", "bar", false, "",
     "a\r\n        b\r\nlast bar\r\n", 1, 1},
    {"DataAfterEndMarkSurvives", "foo\r\n\x1Atail\r\n", "foo", "bar", false, "",
     "bar\r\n\x1Atail\r\n", 1, 1},
    {"Line256Processed", x253 + "foo\r\n", "foo", "bar", false, "", x253 + "bar\r\n", 1, 1},
    {"Line257Refused", x254 + "foo\r\n", "foo", "bar", false, overLong, x254 + "foo\r\n", 0, 0},
    {"Line257AtEndRefused", x254 + "foo", "foo", "bar", false, overLong, x254 + "foo", 0, 0},
    {"ThirdLineOverLongKeepsEarlierMatches", "foo\r\nfoo\r\n" + x255 + "yy\r\nfoo\r\n", "foo",
     "bar", false, overLong, "foo\r\nfoo\r\n" + x255 + "yy\r\nfoo\r\n", 2, 0},
    {"ReplacementPastColumn256Refused", "foo\r\n" + x253 + "foo\r\n", "foo", "barr", false,
     overLong, "foo\r\n" + x253 + "foo\r\n", 1, 0},
    {"TabsPastColumn256Refused", std::string(32, '\t') + "foo\r\n", "foo", "bar", false, overLong,
     std::string(32, '\t') + "foo\r\n", 0, 0},
};

class OneFileRunTest : public ProcessFilesTest,
                       public ::testing::WithParamInterface<OneFileCase> {};

TEST_P(OneFileRunTest, GivesContentCountsAndMessage) {
    const OneFileCase& c = GetParam();
    dir.create("f.txt", c.content);
    const std::string record = run("f.txt", c.search, c.replace, c.ignoreCase);
    const auto shown = record.find("ShowMessage ");
    // Adding 13 skips "ShowMessage " (12 characters) and the opening quote; only as many
    // characters as the expected message has are compared.
    EXPECT_EQ(shown == std::string::npos ? "" : record.substr(shown + 13, c.message.size()),
              c.message)
        << record;
    EXPECT_EQ(framed(dir.readBack("f.txt")), framed(c.newContent));
    EXPECT_EQ(state.MatchesFound, c.matches);
    EXPECT_EQ(state.FilesFound, c.files);
}

INSTANTIATE_TEST_SUITE_P(Table, OneFileRunTest, ::testing::ValuesIn(oneFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameInMessageCase {
    const char* label;
    std::string name;
    std::string goneText; // the configured text of error 2, "" for the built-in one
    std::string lineLength;
    std::string openError;
    friend void PrintTo(const NameInMessageCase& c, std::ostream* out) { *out << c.label; }
};

// Each expected message ends in its closing quote and the record's line break.
const std::string notProcessed = "exceeds 256. Can not process this file\"\n";
const std::string notFound = "|Error: (2) File Not Found\"\n";

// Names are padded to twelve characters and then get one space, so "ABCDEFGH.TXT" gets only the
// space and a 20-character name is not cut. A bar in the name is recorded as "\|", with padding
// counting it once, while the separating bar and a bar in configured text stay plain. A line feed
// or tab in the name shows as "?".
const NameInMessageCase nameInMessageCases[] = {
    {"TwelveCharacters", "ABCDEFGH.TXT", "",
     "ShowMessage \"The line-length of ABCDEFGH.TXT " + notProcessed,
     "ShowMessage \"An error occurred while opening: ABCDEFGH.TXT " + notFound},
    {"ThirteenCharacters", "ABCDEFGHI.TXT", "",
     "ShowMessage \"The line-length of ABCDEFGHI.TXT " + notProcessed,
     "ShowMessage \"An error occurred while opening: ABCDEFGHI.TXT " + notFound},
    {"TwentyCharacters", "a long file name.TXT", "",
     "ShowMessage \"The line-length of a long file name.TXT " + notProcessed,
     "ShowMessage \"An error occurred while opening: a long file name.TXT " + notFound},
    {"BarInName", "p|q.TXT", "", R"(ShowMessage "The line-length of p\|q.TXT      )" + notProcessed,
     R"(ShowMessage "An error occurred while opening: p\|q.TXT      )" + notFound},
    {"LineFeedInName", "a\nb.TXT", "",
     "ShowMessage \"The line-length of a?b.TXT      " + notProcessed,
     "ShowMessage \"An error occurred while opening: a?b.TXT      " + notFound},
    {"TabInName", "a\tb.TXT", "", "ShowMessage \"The line-length of a?b.TXT      " + notProcessed,
     "ShowMessage \"An error occurred while opening: a?b.TXT      " + notFound},
    {"BarInConfiguredText", "z.TXT", "Gone|ask the owner",
     "ShowMessage \"The line-length of z.TXT        " + notProcessed,
     "ShowMessage \"An error occurred while opening: z.TXT        |Error: (2) Gone|ask the "
     "owner\"\n"},
};

// Joins every ShowMessage line of the record, each with its line break, and drops everything else.
std::string messagesIn(const std::string& record) {
    std::string messages;
    std::size_t start = 0;
    while ((start = record.find("ShowMessage ", start)) != std::string::npos) {
        const std::size_t end = record.find('\n', start) + 1;
        messages += record.substr(start, end - start);
        start = end;
    }
    return messages;
}

class NameInMessageTest : public ProcessFilesTest,
                          public ::testing::WithParamInterface<NameInMessageCase> {};

TEST_P(NameInMessageTest, NameStandsWholeOnItsLineApartFromTheNextWord) {
    const NameInMessageCase& c = GetParam();
    // Set before the run, so the expected open error shows this text after "(2)".
    if (!c.goneText.empty())
        config.replacementTexts[2] = c.goneText;
    // 257 x's make one over-long line for the first message; removing the file and running over
    // the same list then gives the open error.
    dir.create(c.name, std::string(257, 'x') + "\r\n");
    EXPECT_EQ(messagesIn(run("*", "foo", "bar")), c.lineLength);
    std::filesystem::remove(dir / c.name);
    EXPECT_EQ(messagesIn(runAgain("foo", "bar", false)), c.openError);
}

INSTANTIATE_TEST_SUITE_P(Table, NameInMessageTest, ::testing::ValuesIn(nameInMessageCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Only the file under sub matches the mask, and the run opens it by its listed path, so the
// namesake in the current directory stays as it was.
TEST_F(ProcessFilesTest, MaskWithDirectoryOpensTheListedFile) {
    dir.create("sub/a.txt", "foo\r\n");
    dir.create("a.txt", "foo\r\n");
    EXPECT_EQ(run("sub/*.txt", "foo", "bar").find("ShowMessage"), std::string::npos);
    EXPECT_EQ(dir.readBack("sub/a.txt"), "bar\r\n");
    EXPECT_EQ(dir.readBack("a.txt"), "foo\r\n");
}

// The trailing space is part of the name: "a.txt*" lists both files, and each is rewritten on its
// own.
TEST_F(ProcessFilesTest, NameEndingInASpaceOpensThatFileNotItsNamesake) {
    dir.create("a.txt ", "foo\r\n");
    dir.create("a.txt", "foo\r\n");
    EXPECT_EQ(run("a.txt*", "foo", "bar").find("ShowMessage"), std::string::npos);
    EXPECT_EQ(state.FilesFound, 2);
    EXPECT_EQ(dir.readBack("a.txt "), "bar\r\n");
    EXPECT_EQ(dir.readBack("a.txt"), "bar\r\n");
}

// About 2 MiB, so the file takes more than one read; the failing later reads are reported as error
// 90, and the file is neither written nor counted.
TEST_F(ProcessFilesTest, ReadErrorIsReportedAndFileNotRewritten) {
    std::string content = "foo\r\n";
    while (content.size() < 2 * 1024 * 1024)
        content += "a line that fills the file beyond one read\r\n";
    dir.create("big.txt", content);
    system.failFromNow("pread", EIO, 1); // the reads after the first window
    const std::string record = run("big.txt", "foo", "bar");
    EXPECT_NE(
        record.find(
            R"(ShowMessage "An error occurred while reading: big.txt      |Error: (90) File System Error")"),
        std::string::npos)
        << record;
    EXPECT_EQ(record.find("Writing:"), std::string::npos) << record;
    EXPECT_EQ(state.FilesFound, 0);
    // Faults are cleared before the file is read back for the check.
    system.clearFaults();
    EXPECT_TRUE(dir.readBack("big.txt") == content);
}

// A failing pwrite on a small and on a large file, and a failing fsync, must each give exactly one
// writing error and leave the content as it was.
TEST_F(ProcessFilesTest, FailedWriteIsReportedOnceAndFileKept) {
    std::string big;
    while (big.size() < 2 * 1024 * 1024)
        big += "foo and more text to fill the file\r\n";
    const struct {
        const char* name;
        std::string content;
        bool failWrites;
        bool failFsync;
    } rows[] = {
        {"small.txt", "foo\r\nfoo\r\n", true, false},
        {"large.txt", big, true, false},
        {"commit.txt", "foo\r\n", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dir.create(row.name, row.content);
        if (row.failWrites)
            system.failFromNow("pwrite", ENOSPC);
        if (row.failFsync)
            system.failFromNow("fsync", EIO);
        const std::string record = run(row.name, "foo", "bar");
        system.clearFaults();
        const std::string expected =
            "ShowMessage \"An error occurred while writing: " + std::string(row.name);
        const auto first = record.find(expected);
        EXPECT_NE(first, std::string::npos) << record;
        EXPECT_EQ(record.find("ShowMessage", first + 1), std::string::npos) << record;
        EXPECT_TRUE(dir.readBack(row.name) == row.content);
        std::filesystem::remove(dir / row.name);
    }
    // After each row's file is removed the directory must be empty, so no failed write leaves
    // another file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

TEST_F(ProcessFilesTest, FailedCommitIsShownAtTheLastLineWritten) {
    const std::string content = "foo\r\nbar\r\nfoo\r\n";
    dir.create("f.txt", content);
    // renameat fails only after every line is written, so the message carries LineNo 3, the last
    // line written, and reports error 5.
    system.failFromNow("renameat", EIO);
    const std::string record = run("f.txt", "foo", "baz", false, {true, &state});
    system.clearFaults();
    EXPECT_NE(record.find(R"(SetControlText 16 "Writing: f.txt        "
Redisplay 16 17 [LineNo 0]
Redisplay 17 [LineNo 1]
Redisplay 17 [LineNo 2]
Redisplay 17 [LineNo 3]
ShowMessage "An error occurred while writing: f.txt        |Error: (5) Access Denied" [LineNo 3]
)"),
              std::string::npos)
        << record;
    EXPECT_EQ(framed(dir.readBack("f.txt")), framed(content));
}

TEST_F(ProcessFilesTest, ListedFileSwappedForALinkIsRefusedAndTheOthersRewritten) {
    TempDir outside;
    outside.create("secret.txt", "foo\r\n");
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (outside / "secret.txt").c_str(), old, 0), 0);
    for (auto name : {"a.txt", "b.txt", "c.txt"})
        dir.create(name, "foo\r\n");
    state.FileMask = "*.txt";
    BuildFileList(state);
    std::filesystem::remove(dir / "b.txt");
    // After listing, b.txt becomes a link to a file outside dir whose modification time was set
    // old.
    std::filesystem::create_symlink(outside / "secret.txt", dir / "b.txt");

    const std::string record = runAgain("foo", "bar", false);
    const std::string refused = R"(SetControlText 16 "Opening: b.txt        "
ShowMessage "An error occurred while opening: b.txt        |Error: (5) Access Denied"
)";
    const auto shown = record.find(refused);
    EXPECT_NE(shown, std::string::npos) << record;
    // No message follows the refusal, and the outside file keeps both its bytes and its
    // modification time.
    EXPECT_EQ(record.find("ShowMessage", shown + refused.size()), std::string::npos) << record;
    EXPECT_EQ(outside.readBack("secret.txt"), "foo\r\n");
    struct stat info {};
    ASSERT_EQ(stat((outside / "secret.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 0);
    // The link itself stays in place and is not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "b.txt"));
    EXPECT_EQ(dir.readBack("a.txt"), "bar\r\n");
    EXPECT_EQ(dir.readBack("c.txt"), "bar\r\n");
    EXPECT_EQ(state.FilesFound, 2);
}

} // namespace
} // namespace fr
