/*
 * Checks crash recovery from a rewrite journal. Each test starts with a journal of f.txt's former
 * content, written before the file's first bytes were overwritten. A whole journal restores the
 * content and is removed. A cut or altered journal is removed and the file is left as it is. A
 * journal that is still locked, or that was written for another file, is kept. A last test checks
 * that the checksum does not depend on how its input is split.
 */
#include "engine/textfile/Journal.h"

#include "engine/textfile/Checksum.h"
#include "engine/textfile/SystemCalls.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

const std::string former = "the former\r\ncontent\r\n";
const std::string journalName = ".f.txt.fr-journal";

/// A file whose journal was written, then the file overwritten as a crash leaves it.
class JournalTest : public testing::Test {
protected:
    // The order matches a rewrite: the journal is written while the file still holds its former
    // content, and only then is the file changed.
    void SetUp() override {
        dir.create("f.txt", former);
        folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        file = ::open((dir / "f.txt").c_str(), O_RDWR | O_CLOEXEC);
        struct stat status {};
        ASSERT_EQ(::fstat(file, &status), 0);
        const int journal = ::openat(folder, journalName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_EQ(journal::write(systemCalls(), journal, file, status, (dir / "f.txt").string()),
                  0);
        ::close(journal);
        // Three bytes of the former content become "NEW", and later checks use them to tell
        // whether recovery touched the file.
        ASSERT_EQ(::pwrite(file, "NEW", 3, 0), 3);
    }
    void TearDown() override {
        ::close(file);
        ::close(folder);
    }

    journal::Outcome recover(int target) {
        return journal::recover(systemCalls(), folder, journalName, target);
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

// A target of -1 makes recovery open the path stored in the journal.
TEST_F(JournalTest, WithoutAnOpenFileItsRecordedPathIsOpened) {
    EXPECT_EQ(recover(-1), journal::Outcome::RolledBack);
    EXPECT_EQ(dir.readBack("f.txt"), former);
}

TEST_F(JournalTest, AJournalCutAnywhereOrChangedAnywhereIsOnlyRemoved) {
    const std::string whole = dir.readBack(journalName);
    const std::size_t path = (dir / "f.txt").string().size();
    // The magic, the version, the inode, the content's checksum, the path, the header's
    // checksum, the content, its last byte.
    const std::size_t places[] = {0, 9, 28, 60, 66, 64 + path + 3, 72 + path + 5, whole.size() - 1};
    for (const std::size_t at : places) {
        for (const bool cut : {true, false}) {
            // Each place is tried twice: once with the journal cut to that many bytes, and once
            // with one bit of the byte there flipped (XOR 0x20).
            std::string damaged = whole;
            if (cut)
                damaged.resize(at);
            else
                damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
            // The journal is written afresh each time, because the recovery before it removed the
            // damaged copy.
            dir.create(journalName, damaged);
            ASSERT_EQ(recover(file), journal::Outcome::Discarded) << at << (cut ? " cut" : "");
            EXPECT_EQ(dir.readBack("f.txt").substr(0, 3), "NEW") << "the file is not touched";
            EXPECT_FALSE(fs::exists(dir / journalName));
        }
    }
}

TEST_F(JournalTest, AJournalInUseOrOfAnotherFileIsKept) {
    const int writer = ::openat(folder, journalName.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // An open-file-description lock stands for a writer still using the journal.
    ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(recover(file), journal::Outcome::Kept) << "its writer holds it";
    ::close(writer);

    dir.create("other.txt", "other\r\n");
    const int other = ::open((dir / "other.txt").c_str(), O_RDWR);
    // The journal was not written for other.txt, so it is kept and other.txt is not changed.
    EXPECT_EQ(recover(other), journal::Outcome::Kept);
    ::close(other);
    EXPECT_EQ(dir.readBack("other.txt"), "other\r\n");
    EXPECT_TRUE(fs::exists(dir / journalName));
}

TEST(Checksum, PiecesOfAnyLengthGiveTheValueOfTheWhole) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    Checksum whole;
    whole.add(bytes);
    // A piece of 13 leaves a last piece of 12 bytes, because substr stops at the end.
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
