/*
 * Tests that rewriting a text file keeps what else belongs to it: a symbolic link stays a link and
 * its target is rewritten, hard links keep sharing one inode, and the mode bits, owner, group,
 * access ACL and user attributes survive. A read-only file is refused, even for root, and a full
 * disk leaves the former content and result 5, both when a temporary file is used and when a
 * hard-linked file is rewritten in place.
 */
#include "tests/support/FaultySystemCalls.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fr::test {
namespace {

namespace fs = std::filesystem;

const std::string former = "one\r\ntwo\r\n";
const std::string rewritten = "ONE\r\nTWO\r\n";

// Uses lstat, so a symbolic link reports itself and not its target; a failure counts as a test
// failure and returns an all-zero status.
struct stat statusOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Reads up to 256 bytes of an extended attribute; a missing attribute or a failed read gives an
// empty string.
std::string attribute(const fs::path& path, const char* name) {
    std::string value(256, '\0');
    const ssize_t length = getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return value;
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Tells the text file that the name is a symbolic link when it is one; the two records replace the
// two lines of former, which yields rewritten.
std::int32_t rewriteFile(const fs::path& name) {
    FileUnderTest f(name.string());
    if (fs::is_symlink(name))
        f.listed = TextFile::ListedAs::Link;
    return f.readAndRewrite({"ONE", "TWO"});
}

TEST(TextFileAttributes, SymbolicLinkStaysALink) {
    TempDir dir;
    dir.create("sub/target.txt", former);
    fs::create_symlink("sub/target.txt", dir / "link.txt");
    EXPECT_EQ(rewriteFile(dir / "link.txt"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(dir.readBack("sub/target.txt"), rewritten);
    // Neither folder keeps a temporary or journal file beside the link and its target.
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"link.txt", "sub"}));
    EXPECT_EQ(entries(dir / "sub"), (std::set<std::string>{"target.txt"}));
}

TEST(TextFileAttributes, HardLinksAllSeeTheChange) {
    TempDir dir;
    dir.create("f.txt", former);
    fs::create_hard_link(dir / "f.txt", dir / "other.txt");
    const ino_t inode = statusOf(dir / "f.txt").st_ino;
    EXPECT_EQ(rewriteFile(dir / "f.txt"), 0);
    EXPECT_EQ(dir.readBack("other.txt"), rewritten);
    // An unchanged inode means the file was rewritten in place and not replaced by a new file,
    // which is what lets other.txt see the change.
    EXPECT_EQ(statusOf(dir / "f.txt").st_ino, inode);
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"f.txt", "other.txt"}));
}

class KeptMode : public testing::TestWithParam<mode_t> {};

TEST_P(KeptMode, AfterRewrite) {
    TempDir dir;
    dir.create("f.txt", former);
    ASSERT_EQ(chmod((dir / "f.txt").c_str(), GetParam()), 0);
    EXPECT_EQ(rewriteFile(dir / "f.txt"), 0);
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    // Masking with 07777 compares only the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(statusOf(dir / "f.txt").st_mode & 07777, GetParam());
}

// Besides plain permission bits, the values cover setuid (04755) and setgid (02770).
INSTANTIATE_TEST_SUITE_P(TextFileAttributes, KeptMode, testing::Values(0640, 0604, 04755, 02770));

TEST(TextFileAttributes, OwnerAndGroupKept) {
    // Only root can give a file to another user; the ids 1234 and 5678 need not belong to existing
    // accounts.
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    TempDir dir;
    dir.create("f.txt", former);
    ASSERT_EQ(chown((dir / "f.txt").c_str(), 1234, 5678), 0);
    EXPECT_EQ(rewriteFile(dir / "f.txt"), 0);
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    EXPECT_EQ(statusOf(dir / "f.txt").st_uid, 1234u);
    EXPECT_EQ(statusOf(dir / "f.txt").st_gid, 5678u);
}

TEST(TextFileAttributes, AclAndUserAttributeKept) {
    TempDir dir;
    dir.create("f.txt", former);
    const fs::path file = dir / "f.txt";
    // The named entry for user 65534 makes this an extended ACL stored in system.posix_acl_access;
    // its mask entry sets the group bits of the mode, which is why the mode is compared too.
    acl_t acl = acl_from_text("u::rw-,u:65534:r--,g::r--,m::rw-,o::---");
    ASSERT_NE(acl, nullptr);
    ASSERT_EQ(acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl), 0);
    acl_free(acl);
    ASSERT_EQ(setxattr(file.c_str(), "user.note", "kept", 4, 0), 0);
    const std::string aclBefore = attribute(file, "system.posix_acl_access");
    ASSERT_FALSE(aclBefore.empty());
    const mode_t modeBefore = statusOf(file).st_mode;

    EXPECT_EQ(rewriteFile(file), 0);
    EXPECT_EQ(dir.readBack("f.txt"), rewritten);
    EXPECT_EQ(attribute(file, "system.posix_acl_access"), aclBefore);
    EXPECT_EQ(attribute(file, "user.note"), "kept");
    EXPECT_EQ(statusOf(file).st_mode, modeBefore);
}

TEST(TextFileAttributes, ReadOnlyFailsAlsoForRoot) {
    TempDir dir;
    dir.create("f.txt", former);
    ASSERT_EQ(chmod((dir / "f.txt").c_str(), 0444), 0);
    // Mode 0444 has no write bit; the rewrite returns 5 and leaves former, even for root, who
    // could open the file for writing anyway.
    EXPECT_EQ(rewriteFile(dir / "f.txt"), 5);
    EXPECT_EQ(dir.readBack("f.txt"), former);
}

// A small tmpfs that fills up, where this process may mount one.
class SmallFileSystem {
public:
    // Mounting tmpfs needs privilege; when it fails, mounted_ stays false and the test injects
    // ENOSPC instead.
    explicit SmallFileSystem(const fs::path& where)
        : where_(where), mounted_(mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k") == 0) {}
    ~SmallFileSystem() {
        // MNT_DETACH unmounts lazily, so a descriptor still open does not keep the mount busy.
        if (mounted_)
            umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_;
};

class FullDisk : public testing::TestWithParam<bool> {};

TEST_P(FullDisk, KeepsTheFileAndReportsIt) {
    const bool hardLinked = GetParam();
    TempDir dir;
    fs::create_directory(dir / "small");
    SmallFileSystem small(dir / "small");
    TempDir state;
    const StateFolderAt stateFolder(state.path().string());
    FaultySystemCalls system;
    // In place, the journal takes the first writes (or goes to the state folder when the
    // small file system has no room for it); the new content comes after it.
    if (!small.mounted())
        system.failAt("pwrite", hardLinked ? 3 : 1, ENOSPC);
    // 40 KiB of short lines; the new content is longer than the free space in either way.
    std::string content;
    std::vector<std::string> records;
    for (int i = 0; i < 4000; ++i) {
        content += "line " + std::to_string(i % 10) + "\r\n";
        records.push_back("a longer line " + std::to_string(i));
    }
    const fs::path file = dir / "small" / "f.txt";
    dir.create("small/f.txt", content);
    if (hardLinked)
        fs::create_hard_link(file, dir / "small" / "link.txt");
    FileUnderTest f(file.string(), system);
    // The rewrite reports 5, the file keeps its former bytes, and the folder holds only f.txt,
    // plus link.txt when hard-linked.
    EXPECT_EQ(f.readAndRewrite(records), 5);
    EXPECT_EQ(dir.readBack("small/f.txt"), content);
    EXPECT_EQ(entries(dir / "small").size(), hardLinked ? 2u : 1u);
}

// The hard-linked case is named InPlace because a second link makes the rewrite happen in place.
INSTANTIATE_TEST_SUITE_P(TextFileAttributes, FullDisk, testing::Bool(),
                         [](const auto& info) { return info.param ? "InPlace" : "Temporary"; });

} // namespace
} // namespace fr::test
