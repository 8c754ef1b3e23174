/*
 * Tests BuildFileList, which fills a ProgramState's file list from its FileMask. The list holds
 * regular files and links to them in the mask's directory, matched without regard to case, with
 * hidden names left out and sorted by the configured collation. The fixture runs each test in a
 * fresh temporary directory made current. list builds the list and reads back each entry by its
 * one-based number, and described fills an entry from its file's status.
 */
#include "engine/filelist/BuildFileList.h"

#include "engine/filelist/EntryStatus.h"
#include "tests/support/TempDir.h"

#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fr {
namespace {

using test::CurrentDirectory;
using test::TempDir;

class BuildFileListTest : public ::testing::Test {
protected:
    // Entries are numbered from 1 to FileCount. Each fetch loads one into MFQ, whose path()
    // includes the mask's directory part.
    std::vector<std::string> list(std::string_view mask) {
        state.FileMask = mask;
        BuildFileList(state);
        std::vector<std::string> names;
        for (std::int32_t n = 1; n <= state.FileCount; ++n) {
            state.FileList.fetch(n, state.Error);
            names.push_back(state.FileList.MFQ.path());
        }
        return names;
    }

    // Entry n as the run sees it once the file is open: described from the file's status.
    const FileListRecord& described(std::int32_t n) {
        // The returned reference is MFQ itself, so the next fetch overwrites it; read the field
        // you need before calling again.
        state.FileList.fetch(n, state.Error);
        struct stat status {};
        EXPECT_EQ(stat(state.FileList.MFQ.path().c_str(), &status), 0);
        describeStatus(state.FileList.MFQ, status);
        return state.FileList.MFQ;
    }

    using Names = std::vector<std::string>;
    // config is declared before state, which is built from it, and dir before cwd, so the
    // directory exists before it is made current and the tests' relative names resolve inside it.
    StartupConfig config;
    ProgramState state{config};
    TempDir dir;
    CurrentDirectory cwd{dir.path()};
};

TEST_F(BuildFileListTest, SortsByCollatingOrderWithLongNamesKept) {
    for (auto name : {"b.txt", "C.TXT", "Annual report.txt", "AB", "AB.TXT"})
        dir.create(name, "x\r\n");
    EXPECT_EQ(list("*.TXT"), (Names{"AB.TXT", "Annual report.txt", "C.TXT", "b.txt"}));
    EXPECT_EQ(state.FileCount, 4);
    EXPECT_EQ(list("*.*"), (Names{"AB", "AB.TXT", "Annual report.txt", "C.TXT", "b.txt"}));
    EXPECT_EQ(list("*.TXT      "), list("*.TXT")); // trailing spaces of the field do not count
    // A mask of spaces only lists nothing and sets FileCount to 0.
    EXPECT_EQ(list("             "), Names{});
    EXPECT_EQ(state.FileCount, 0);
}

// Names alike in their first eight characters are told apart by the rest.
TEST_F(BuildFileListTest, NamesWithACommonBeginningSortByTheirEnds) {
    const Names names{"Annual report.txt",  "annual report 2024.txt", "Annual report 2023.txt",
                      "Annual reports.txt", "Annual r.txt",           "ANNUAL R"};
    for (const std::string& name : names)
        dir.create(name, "");
    Names expected = names;
    // The expected order is worked out with the same compareText and collation that the listing
    // uses.
    std::sort(expected.begin(), expected.end(), [this](const std::string& a, const std::string& b) {
        return compareText(a, b, config.collation) < 0;
    });
    EXPECT_EQ(list("*"), expected);
}

TEST_F(BuildFileListTest, ConfiguredOrderChangesTheSort) {
    dir.create("a.txt", "");
    dir.create("b.txt", "");
    // The ranks of a and b are swapped after state was built from config, and the list still
    // follows the new ranks.
    config.collation.rank['a'] = 'b';
    config.collation.rank['b'] = 'a';
    EXPECT_EQ(list("*.txt"), (Names{"b.txt", "a.txt"}));
}

TEST_F(BuildFileListTest, ListsOnlyRegularFilesAndLinksToThem) {
    for (auto name : {"plain.txt", ".hidden.txt", "ro.txt"})
        dir.create(name, "x");
    ASSERT_EQ(chmod((dir / "ro.txt").c_str(), 0444), 0);
    ASSERT_EQ(mkdir((dir / "folder.txt").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
    ASSERT_EQ(symlink("plain.txt", (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir / "broken.txt").c_str()), 0);
    ASSERT_EQ(symlink("folder.txt", (dir / "dirlink.txt").c_str()), 0);

    // .hidden.txt, the folder, the pipe, the dangling link and the link to the folder are all left
    // out; link.txt, a link to a regular file, joins the plain files.
    EXPECT_EQ(list("*.txt"), (Names{"link.txt", "plain.txt", "ro.txt"}));
    EXPECT_EQ(list("*"), (Names{"link.txt", "plain.txt", "ro.txt"})); // never "." or ".."
    // Entry 3 is ro.txt, made read-only with mode 0444, and entry 2 is plain.txt, which stays
    // writable, so the two must differ in ATTRIB.
    EXPECT_EQ(described(3).ATTRIB, 0x01);
    EXPECT_EQ(described(2).ATTRIB, 0x00);
}

TEST_F(BuildFileListTest, MarksLinksToRegularFiles) {
    dir.create("plain.txt", "x");
    ASSERT_EQ(symlink("plain.txt", (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(symlink("link.txt", (dir / "chain.txt").c_str()), 0);
    using Marks = std::vector<std::pair<std::string, bool>>;
    const struct {
        const char* mask;
        Marks listed; // each name with isLink
    } rows[] = {
        {"*.txt", {{"chain.txt", true}, {"link.txt", true}, {"plain.txt", false}}},
        {"link.txt", {{"link.txt", true}}},
        {"LINK.TXT", {{"link.txt", true}}},
        {"plain.txt", {{"plain.txt", false}}},
    };
    for (const auto& row : rows) {
        state.FileMask = row.mask;
        BuildFileList(state);
        Marks listed;
        for (std::int32_t n = 1; n <= state.FileCount; ++n) {
            state.FileList.fetch(n, state.Error);
            listed.emplace_back(state.FileList.MFQ.NAME, state.FileList.MFQ.isLink);
        }
        EXPECT_EQ(listed, row.listed) << row.mask;
    }
}

TEST_F(BuildFileListTest, LiteralNameSelectsOneFile) {
    dir.create("One.txt", "");
    dir.create(".secret", "");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    EXPECT_EQ(list("One.txt"), Names{"One.txt"});
    EXPECT_EQ(list("ONE.TXT"), Names{"One.txt"});
    // A literal name of a folder, of a hidden file or of a missing file selects nothing.
    EXPECT_EQ(list("sub"), Names{});
    EXPECT_EQ(list(".secret"), Names{});
    EXPECT_EQ(list("none.txt"), Names{});
}

TEST_F(BuildFileListTest, DirectoryPartIsSearchedAndRemembered) {
    dir.create("sub/x.txt", "");
    dir.create("sub/y.txt", "");
    dir.create("x.txt", "");
    EXPECT_EQ(list("sub/*.TXT"), (Names{"sub/x.txt", "sub/y.txt"}));
    // The listed path carries sub/, but NAME holds only the bare name; path() joins the remembered
    // directory back on.
    state.FileList.fetch(1, state.Error);
    EXPECT_EQ(state.FileList.MFQ.NAME, "x.txt");
    EXPECT_EQ(list("nodir/*.txt"), Names{});
}

TEST_F(BuildFileListTest, AcceptingAnotherMaskReplacesTheList) {
    dir.create("a.txt", "");
    dir.create("b.ini", "");
    EXPECT_EQ(list("*.txt"), Names{"a.txt"});
    EXPECT_EQ(list("*.ini"), Names{"b.ini"});
    // Building the list again replaces it rather than adding to it, so the same mask twice still
    // gives one entry.
    EXPECT_EQ(list("*.ini"), Names{"b.ini"});
}

TEST_F(BuildFileListTest, LargeDirectoryIsListedWholeAndInOrder) {
    // Enough links for the listing to look at them in several threads; the plain files are
    // taken as the directory lists them.
    dir.create(".target", "");
    Names expected;
    for (int i = 0; i < 18000; ++i) {
        const std::string name =
            (i % 3 ? "f" : "F") + std::to_string(i * 7919 % 18000) + (i % 5 ? ".txt" : " x.TXT");
        if (i % 2)
            ASSERT_EQ(symlink(".target", (dir / name).c_str()), 0);
        else
            dir.create(name, "");
        expected.push_back(name);
    }
    // A folder and a pipe whose names match the mask must still be left out.
    ASSERT_EQ(mkdir((dir / "folder.txt").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
    std::sort(expected.begin(), expected.end(), [this](const std::string& a, const std::string& b) {
        return compareText(a, b, config.collation) < 0;
    });
    EXPECT_EQ(list("*.txt"), expected);
}

TEST_F(BuildFileListTest, EncodesLocalTimeAndLowSizeBits) {
    // With TZ set to UTC, local time equals the UTC times set below with timegm, so the encoded
    // fields do not depend on the machine's time zone.
    setenv("TZ", "UTC", 1);
    tzset();
    auto setTime = [&](const char* name, int hour, int minute, int second) {
        struct tm when {};
        // tm_year counts from 1900 and tm_mon stays zero, so both files are dated January 1 of
        // 2000 at the given time of day.
        when.tm_year = 100;
        when.tm_mday = 1;
        when.tm_hour = hour;
        when.tm_min = minute;
        when.tm_sec = second;
        const timespec times[2] = {{timegm(&when), 0}, {timegm(&when), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
    };
    dir.create("t1.dat", "12345");
    setTime("t1.dat", 13, 45, 27);
    dir.create("t2.dat", "");
    setTime("t2.dat", 0, 0, 1);
    {
        const int fd = open("big.dat", O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // 5 << 30 bytes is 5 GiB. The expected SIZE of 1073741824 is 2^30, what is left of 5 *
        // 2^30 once 2^32 is taken away.
        ASSERT_EQ(ftruncate(fd, 5LL << 30), 0); // sparse: takes no disk space
        close(fd);
    }
    // big.dat sorts first, so entry 2 is t1.dat: five bytes long and dated 13:45:27.
    ASSERT_EQ(list("*.dat"), (Names{"big.dat", "t1.dat", "t2.dat"}));
    EXPECT_EQ(described(1).SIZE, 1073741824);
    EXPECT_EQ(described(2).DATE, 72687);
    EXPECT_EQ(described(2).TIME, 4952601);
    EXPECT_EQ(described(2).SIZE, 5);
    EXPECT_EQ(described(3).TIME, 0);
    // TZ is removed again and tzset rereads it, so later tests do not run in UTC.
    unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace fr
