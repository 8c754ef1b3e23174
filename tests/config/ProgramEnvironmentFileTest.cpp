/*
 * Tests how the environment file beside the program is found and read. The file shares the
 * program's name with its last extension replaced by env, in any case, and it is read only when it
 * is a regular file or a link to one. findEnvironmentFile picks the name; readEnvironmentFileOf
 * finds the file and applies it to a StartupConfig; readEnvironmentFile reads one given path. Both
 * readers report whether anything was read, and a missing or unreadable file leaves the config
 * untouched.
 */
#include "shell/config/ProgramEnvironmentFile.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fr {
namespace {

enum class Entry { RegularFile, LinkToRegularFile, FifoWithoutWriter, Directory, LinkToDevice };

// The one entry of a readable file, which shows up as key 2 of replacementTexts.
const std::string_view environmentBytes = "ZOQMSG2=Missing\r\n";

/// Makes `fr.env` in `dir` an entry of the given kind, with `environmentBytes` where it is a
/// file.
void makeEnvironmentEntry(const test::TempDir& dir, Entry kind) {
    // A failed mkfifo ends this function through ASSERT_EQ and marks the test failed, but the
    // caller goes on.
    const std::filesystem::path entry = dir / "fr.env";
    switch (kind) {
    case Entry::RegularFile:
        dir.create("fr.env", environmentBytes);
        break;
    case Entry::LinkToRegularFile:
        // The link is relative, so it resolves to settings in the same folder.
        dir.create("settings", environmentBytes);
        std::filesystem::create_symlink("settings", entry);
        break;
    case Entry::FifoWithoutWriter:
        ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
        break;
    case Entry::Directory:
        std::filesystem::create_directory(entry);
        break;
    case Entry::LinkToDevice:
        // A device exists and can be read, but it is not a regular file.
        std::filesystem::create_symlink("/dev/null", entry);
        break;
    }
}

TEST(ProgramEnvironmentFile, IsFoundBesideTheProgramWithoutRegardToCase) {
    struct Case {
        const char* label;
        std::vector<std::string> files; // created in the program's folder
        const char* program;
        const char* expected; // empty: none
    };
    // In ExactNameWins, byte order alone would pick FR.ENV, since 'F' sorts before 'f'; fr.ENV
    // wins because it keeps the program's own name. In NotAFolder, fr.env is a folder holding
    // inner and is passed over.
    const Case cases[] = {
        {"NoExtension", {"fr.env"}, "bin/fr", "fr.env"},
        {"UpperCase", {"FR.ENV"}, "bin/fr", "FR.ENV"},
        {"MixedCase", {"fr.ENV"}, "bin/fr", "fr.ENV"},
        {"ExtensionReplaced", {"tool.env"}, "bin/tool.exe", "tool.env"},
        {"OnlyTheLastExtension", {"a.b.env", "a.env"}, "bin/a.b.exe", "a.b.env"},
        // The point in the folder's name is no extension of the program.
        {"PointInFolder", {"fr.env"}, ".local/bin/fr", "fr.env"},
        {"ExactNameWins", {"fr.env", "fr.ENV", "FR.ENV"}, "bin/fr", "fr.ENV"},
        {"FirstInByteOrderOtherwise", {"fr.env", "Fr.Env"}, "bin/fr", "Fr.Env"},
        {"None", {"other.env", "fr.txt"}, "bin/fr", ""},
        {"NotAFolder", {"fr.env/inner"}, "bin/fr", ""},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::filesystem::path program = dir / c.program;
        // The program itself is created so that its folder exists; each listed file goes into that
        // folder.
        dir.create(std::string(c.program), "program");
        for (const std::string& file : c.files)
            dir.create((std::filesystem::path(c.program).parent_path() / file).string(), "x");
        const auto found = findEnvironmentFile(program);
        // An empty expected value becomes an empty path, which is what findEnvironmentFile returns
        // when nothing matches.
        const std::filesystem::path expected =
            *c.expected ? program.parent_path() / c.expected : std::filesystem::path();
        EXPECT_EQ(found, expected) << c.label;
    }
}

TEST(ProgramEnvironmentFile, IsAppliedWhenThereIsOne) {
    test::TempDir dir;
    dir.create("fr", "program");
    dir.create("FR.ENV", "ZOQBUTTON=&Okay\r\nZOQMSG2=Missing\r\n");
    StartupConfig config;
    // The file is found though its name is upper case. ZOQBUTTON fills the first button caption,
    // and ZOQMSG2 fills key 2 of the replacement texts.
    EXPECT_TRUE(readEnvironmentFileOf(dir / "fr", config, Charset("UTF-8")));
    EXPECT_EQ(config.buttonCaptions[0], "&Okay");
    EXPECT_EQ(config.replacementTexts.at(2), "Missing");
}

TEST(ProgramEnvironmentFile, MissingOrUnreadableLeavesEveryDefault) {
    test::TempDir dir;
    dir.create("fr", "program");
    StartupConfig config;
    // Neither a folder without the file nor a folder that does not exist counts as read.
    EXPECT_FALSE(readEnvironmentFileOf(dir / "fr", config, Charset("UTF-8")));
    EXPECT_FALSE(readEnvironmentFileOf(dir / "missing/fr", config, Charset("UTF-8")));

    dir.create("fr.env", "ZOQBUTTON=&Okay\r\n");
    ASSERT_EQ(chmod((dir / "fr.env").c_str(), 0), 0);
    if (geteuid() != 0) { // root reads it all the same
        EXPECT_FALSE(readEnvironmentFileOf(dir / "fr", config, Charset("UTF-8")));
    }

    // The same config went through every failed read above, so matching the defaults shows that
    // none of them changed it.
    const StartupConfig defaults;
    EXPECT_EQ(config.buttonCaptions, defaults.buttonCaptions);
    EXPECT_TRUE(config.replacementTexts.empty());
}

TEST(ProgramEnvironmentFile, OnlyTheFirstMegabyteIsRead) {
    test::TempDir dir;
    dir.create("fr", "program");
    const std::string lastEntry = "ZOQMSG1=ab";
    // The newlines fill the file up to maxEnvironmentFileSize minus the 10 bytes of lastEntry, so
    // the read limit falls just after "ab". The cd and the ZOQMSG2 line lie beyond it, and ZOQMSG1
    // reads as ab.
    dir.create("fr.env", std::string(maxEnvironmentFileSize - lastEntry.size(), '\n') + lastEntry +
                             "cd\r\nZOQMSG2=b\r\n");
    StartupConfig config;
    ASSERT_TRUE(readEnvironmentFileOf(dir / "fr", config, Charset("UTF-8")));
    EXPECT_EQ(config.replacementTexts, (std::map<std::int32_t, std::string>{{1, "ab"}}));
}

TEST(ProgramEnvironmentFile, OnlyARegularFileIsRead) {
    struct Case {
        const char* label;
        Entry entry;
        bool read;
    };
    const Case cases[] = {
        {"RegularFile", Entry::RegularFile, true},
        {"LinkToRegularFile", Entry::LinkToRegularFile, true},
        // Opening it by name for reading would wait for a writer that never comes.
        {"FifoWithoutWriter", Entry::FifoWithoutWriter, false},
        {"Directory", Entry::Directory, false},
        {"LinkToDevice", Entry::LinkToDevice, false},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        dir.create("fr", "program");
        makeEnvironmentEntry(dir, c.entry);
        const auto expectedTexts = c.read ? std::map<std::int32_t, std::string>{{2, "Missing"}}
                                          : std::map<std::int32_t, std::string>{};

        StartupConfig besideProgram;
        EXPECT_EQ(readEnvironmentFileOf(dir / "fr", besideProgram, Charset("UTF-8")), c.read)
            << c.label;
        EXPECT_EQ(besideProgram.replacementTexts, expectedTexts) << c.label;

        // As when the entry takes the place of a regular file after its name was found.
        StartupConfig byName;
        // The same entry read directly by its path must give the same answer as when it is found
        // beside the program.
        EXPECT_EQ(readEnvironmentFile(dir / "fr.env", byName, Charset("UTF-8")), c.read) << c.label;
        EXPECT_EQ(byName.replacementTexts, expectedTexts) << c.label;
    }
}

} // namespace
} // namespace fr
