#include "engine/commit/Journal.h"

#include "engine/commit/Checksum.h"
#include "engine/commit/JournalFormat.h"
#include "engine/system/SystemCalls.h"
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

const std::string former = "the former\r\ncontent\r\n";
// The new content is longer, so that the torn file below is of a size the rewrite leaves
// on its way, and differs from the former one whatever the clock's resolution.
const std::uint64_t newSize = former.size() + 10;
const std::string torn = "NEW" + former.substr(3) + "NEW\r\n";
const std::string journalName = ".f.txt.fr-journal";

std::uint64_t checksumOf(std::string_view bytes) {
    Checksum sum;
    sum.add(bytes);
    return sum.value();
}

/// The status reported with a change time an hour late: a change made well after the crash.
class LateChangeCalls : public PosixSystemCalls {
public:
    int fstat(int fd, struct stat* info) override {
        const int result = PosixSystemCalls::fstat(fd, info);
        info->st_ctim.tv_sec += 3600;
        return result;
    }
};

/// Another device number for every file, as when a disk comes back under another one.
class RenumberedCalls : public FaultySystemCalls {
public:
    int fstat(int fd, struct stat* info) override {
        const int result = FaultySystemCalls::fstat(fd, info);
        info->st_dev += 7;
        return result;
    }
    int lstatat(int dirFd, const char* path, struct stat* info) override {
        const int result = FaultySystemCalls::lstatat(dirFd, path, info);
        info->st_dev += 7;
        return result;
    }
};

/// A file whose journal was written as fr writes it, then the file overwritten in part as a
/// crash leaves it.
class JournalTest : public testing::Test {
protected:
    void SetUp() override {
        dir.create("f.txt", former);
        folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        file = ::open((dir / "f.txt").c_str(), O_RDWR | O_CLOEXEC);
        writeJournal(2);
        dir.create("f.txt", torn);
    }
    void TearDown() override {
        ::close(file);
        ::close(folder);
    }

    /// Writes the journal of f.txt as it stands, in format `version`.
    void writeJournal(std::uint32_t version) {
        struct stat status {};
        ASSERT_EQ(::fstat(file, &status), 0);
        journal::Header header =
            journal::Header::of(systemCalls(), file, status, (dir / "f.txt").string());
        header.base.version = version;
        header.base.formerChecksum = checksumOf(former);
        header.identity.newSize = newSize;
        createJournal(header.encode() + former);
    }
    void createJournal(const std::string& bytes) {
        dir.create(journalName, bytes);
        fs::permissions(dir / journalName, fs::perms::owner_read | fs::perms::owner_write);
    }

    journal::Outcome recover(int target, SystemCalls& system = systemCalls()) {
        return journal::recover(system, folder, journalName, target);
    }
    void expectLeftAlone(journal::Outcome outcome, journal::Outcome expected,
                         const std::string& what) {
        EXPECT_EQ(outcome, expected) << what;
        EXPECT_EQ(dir.readBack("f.txt"), torn) << what;
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / journalName))) << what;
    }

    TempDir dir;
    int folder = -1;
    int file = -1;
};

TEST_F(JournalTest, AWholeJournalPutsTheFormerContentBackAndGoes) {
    EXPECT_EQ(recover(file), journal::Outcome::RolledBack);
    EXPECT_EQ(dir.readBack("f.txt"), former);
    EXPECT_FALSE(fs::exists(dir / journalName));
}

TEST_F(JournalTest, WithoutAnOpenFileItsRecordedPathIsOpened) {
    EXPECT_EQ(recover(-1), journal::Outcome::RolledBack);
    EXPECT_EQ(dir.readBack("f.txt"), former);
}

TEST_F(JournalTest, AVersionOneJournalIsStillPlayedBack) {
    dir.create("f.txt", former);
    writeJournal(1);
    dir.create("f.txt", torn);
    EXPECT_EQ(recover(file), journal::Outcome::RolledBack);
    EXPECT_EQ(dir.readBack("f.txt"), former);
}

// A header that does not prove itself was cut short while the journal was made, before the
// file was touched. A damaged journal whose header holds is removed only while the file
// shows the recorded size and time; here it does not, so both stay for the user.
TEST_F(JournalTest, ADamagedJournalIsRemovedOnlyBeforeItsFileWasTouched) {
    const std::string whole = dir.readBack(journalName);
    const std::size_t header = whole.size() - former.size();
    struct Damage {
        const char* what;
        std::size_t at;
        bool cut;
        journal::Outcome outcome;
    };
    const Damage damages[] = {
        {"magic", 0, false, journal::Outcome::Discarded},
        {"version", 9, false, journal::Outcome::Discarded},
        {"inode", 28, false, journal::Outcome::Discarded},
        {"former content's checksum", 60, false, journal::Outcome::Discarded},
        {"new size", 64, false, journal::Outcome::Discarded},
        {"handle", 100, false, journal::Outcome::Discarded},
        {"path", header - 10, false, journal::Outcome::Discarded},
        {"header's checksum", header - 3, false, journal::Outcome::Discarded},
        {"cut in the header", header - 3, true, journal::Outcome::Discarded},
        {"former content", header + 5, false, journal::Outcome::Failed},
        {"its last byte", whole.size() - 1, false, journal::Outcome::Failed},
        {"cut in the former content", header + 5, true, journal::Outcome::Failed},
    };
    for (const Damage& damage : damages) {
        std::string damaged = whole;
        if (damage.cut)
            damaged.resize(damage.at);
        else
            damaged[damage.at] = static_cast<char>(damaged[damage.at] ^ 0x20);
        createJournal(damaged);
        EXPECT_EQ(recover(file), damage.outcome) << damage.what;
        EXPECT_EQ(dir.readBack("f.txt"), torn) << damage.what;
        EXPECT_EQ(fs::exists(dir / journalName), damage.outcome == journal::Outcome::Failed)
            << damage.what;
    }
    // Content damaged before the file changed: the crash came before the first byte.
    dir.create("f.txt", former);
    ::close(file);
    file = ::open((dir / "f.txt").c_str(), O_RDWR | O_CLOEXEC);
    writeJournal(2);
    std::string damaged = dir.readBack(journalName);
    damaged.back() ^= 0x20;
    createJournal(damaged);
    EXPECT_EQ(recover(file), journal::Outcome::Discarded);
    EXPECT_EQ(dir.readBack("f.txt"), former);
    EXPECT_FALSE(fs::exists(dir / journalName));
}

// Only what this user's fr wrote is played back; anything else under the name is left
// alone, and tells the caller nothing that would keep the file from being used.
TEST_F(JournalTest, WhatThisUserDidNotWriteIsNeverPlayedBack) {
    const std::string whole = dir.readBack(journalName);
    const fs::path journal = dir / journalName;
    const auto asJournal = [&](fs::perms perms) {
        fs::remove(journal);
        createJournal(whole);
        fs::permissions(journal, perms);
    };
    const std::pair<const char*, std::function<void()>> strangers[] = {
        {"readable by others",
         [&] {
             asJournal(fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
         }},
        {"writable by the group",
         [&] {
             asJournal(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
         }},
        {"with a second link",
         [&] {
             asJournal(fs::perms::owner_read | fs::perms::owner_write);
             fs::create_hard_link(journal, dir / "copy");
         }},
        {"a pipe",
         [&] {
             fs::remove(dir / "copy");
             fs::remove(journal);
             ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
         }},
        {"a folder",
         [&] {
             fs::remove(journal);
             fs::create_directory(journal);
         }},
        {"a dangling link",
         [&] {
             fs::remove(journal);
             fs::create_symlink("nowhere", journal);
         }},
        {"a link to a whole journal",
         [&] {
             fs::remove(journal);
             dir.create("elsewhere", whole);
             fs::permissions(dir / "elsewhere", fs::perms::owner_read | fs::perms::owner_write);
             fs::create_symlink("elsewhere", journal);
         }},
    };
    for (const auto& [what, make] : strangers) {
        make();
        expectLeftAlone(recover(file), journal::Outcome::Kept, what);
        expectLeftAlone(recover(-1), journal::Outcome::Kept, what);
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "a journal of another user needs root to make";
    asJournal(fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(::chown(journal.c_str(), 1234, 1234), 0);
    expectLeftAlone(recover(file), journal::Outcome::Kept, "another user's");
}

// fr never writes a hole into a journal: a sparse one claiming a huge former content is
// neither read through nor written into the file.
TEST_F(JournalTest, ASparseJournalIsNotReadThrough) {
    struct stat status {};
    ASSERT_EQ(::fstat(file, &status), 0);
    journal::Header header =
        journal::Header::of(systemCalls(), file, status, (dir / "f.txt").string());
    header.base.formerSize = std::uint64_t{1} << 40;
    header.identity.newSize = torn.size();
    createJournal(header.encode());
    fs::resize_file(dir / journalName, header.journalSize());
    const auto start = std::chrono::steady_clock::now();
    expectLeftAlone(recover(file), journal::Outcome::Failed, "a sparse journal");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A file that shows a size no step of the rewrite leaves, or a change well after the
// journal's last write, was changed after the crash: playing back would undo that work.
TEST_F(JournalTest, AChangeTheCrashCannotExplainKeepsBoth) {
    const std::string later = torn + "a line added after the crash\r\n";
    dir.create("f.txt", later);
    EXPECT_EQ(recover(file), journal::Outcome::Failed);
    EXPECT_EQ(dir.readBack("f.txt"), later);
    EXPECT_TRUE(fs::exists(dir / journalName));

    dir.create("f.txt", torn);
    LateChangeCalls lateChange;
    expectLeftAlone(recover(file, lateChange), journal::Outcome::Failed, "changed an hour later");
}

TEST_F(JournalTest, AJournalInUseOrOfAnotherFileIsKept) {
    const int writer = ::openat(folder, journalName.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(recover(file), journal::Outcome::Kept) << "its writer holds it";
    ::close(writer);

    dir.create("other.txt", "other\r\n");
    const int other = ::open((dir / "other.txt").c_str(), O_RDWR);
    EXPECT_EQ(recover(other), journal::Outcome::Kept);
    ::close(other);
    EXPECT_EQ(dir.readBack("other.txt"), "other\r\n");
    EXPECT_TRUE(fs::exists(dir / journalName));
}

// The device number changes when a disk comes back elsewhere; the file's handle and birth
// time do not. Only where the system gives neither does the device number decide.
TEST_F(JournalTest, TheFileIsKnownByWhatARemountKeeps) {
    RenumberedCalls renumbered;
    EXPECT_EQ(recover(file, renumbered), journal::Outcome::RolledBack);
    EXPECT_EQ(dir.readBack("f.txt"), former);

    dir.create("f.txt", former);
    writeJournal(2);
    dir.create("f.txt", torn);
    renumbered.failFromNow("fileHandle", EOPNOTSUPP);
    renumbered.failFromNow("birthTime", ENODATA);
    expectLeftAlone(recover(file, renumbered), journal::Outcome::Kept, "nothing but the device");
}

TEST(Checksum, PiecesOfAnyLengthGiveTheValueOfTheWhole) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    Checksum whole;
    whole.add(bytes);
    for (const std::size_t piece : {1, 3, 8, 13, 999}) {
        Checksum pieces;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            pieces.add(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(pieces.value(), whole.value()) << piece;
    }
    Checksum shorter;
    shorter.add(std::string_view(bytes).substr(0, 999));
    EXPECT_NE(shorter.value(), whole.value());
    bytes[500] ^= 1;
    Checksum flipped;
    flipped.add(bytes);
    EXPECT_NE(flipped.value(), whole.value());
}

} // namespace
} // namespace fr::test
