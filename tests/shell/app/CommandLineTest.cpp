/*
 * Checks answerCommandLine against a table of argument lists, and usageText on its own. For each
 * row, the call's return value must match the expected exit code. An empty exit code means the
 * program goes on to open its window. Each row also says what the output and error streams must
 * hold: the usage text, the version line or nothing. Only "--help", "-h" and "--version", each
 * given alone, are answered with exit code 0. Every other non-empty list, including Qt options,
 * exact-match variants and extra words, gives 2 with the usage on the error stream.
 */
#include "shell/app/CommandLine.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using namespace fr;

namespace {

// One table row. At most one of the three flags is set in any row, and a stream whose flag is
// unset must stay empty.
struct CommandLineCase {
    const char* name;
    std::vector<const char*> arguments;
    // Empty where the command line leaves the program to start its window rather than exit.
    std::optional<int> exitCode;
    bool usageOut;
    bool versionOut;
    bool usageError;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, AnswersWithTheRightTextAndExitCode) {
    const CommandLineCase& row = GetParam();
    std::ostringstream out;
    std::ostringstream error;
    EXPECT_EQ(answerCommandLine(row.arguments, out, error), row.exitCode);
    // The version line is "fr ", then the text of the macro FR_EXPECTED_VERSION, then a newline. A
    // row with neither flag expects no output at all.
    const std::string expectedOut = row.usageOut     ? usageText()
                                    : row.versionOut ? "fr " FR_EXPECTED_VERSION "\n"
                                                     : "";
    EXPECT_EQ(out.str(), expectedOut);
    EXPECT_EQ(error.str(), row.usageError ? usageText() : "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, testing::Values(
    //              name                arguments                   exit code     usage  version  usage on error
    CommandLineCase{"Window",           {},                         std::nullopt, false, false, false},
    CommandLineCase{"Help",             {"--help"},                 0,            true,  false, false},
    CommandLineCase{"ShortHelp",        {"-h"},                     0,            true,  false, false},
    CommandLineCase{"Version",          {"--version"},              0,            false, true,  false},
    CommandLineCase{"HelpAndVersion",   {"--help", "--version"},    2,            false, false, true},
    CommandLineCase{"HelpTwice",        {"-h", "-h"},               2,            false, false, true},
    CommandLineCase{"VersionAndFolder", {"--version", "notes"},     2,            false, false, true},
    CommandLineCase{"Folder",           {"notes"},                  2,            false, false, true},
    CommandLineCase{"Empty",            {""},                       2,            false, false, true},
    CommandLineCase{"DoubleDash",       {"--"},                     2,            false, false, true},
    CommandLineCase{"HelpWithOneDash",  {"-help"},                  2,            false, false, true},
    CommandLineCase{"HelpInCapitals",   {"--HELP"},                 2,            false, false, true},
    CommandLineCase{"CapitalH",         {"-H"},                     2,            false, false, true},
    CommandLineCase{"ShortVersion",     {"-v"},                     2,            false, false, true},
    CommandLineCase{"VersionWithValue", {"--version=1"},            2,            false, false, true},
    CommandLineCase{"QtOption",         {"-platform", "offscreen"}, 2,            false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(UsageText, NamesTheOptionsTheLauncherAndTheEnvironmentFileInShortLines) {
    const std::string usage = usageText();
    // Each part is looked for anywhere in the text, so their order is not checked. The last part
    // requires the environment file's path to end a line, followed by a closing line that points
    // to the man page.
    for (const char* part : {"fr --help | -h\n", "fr --version\n",
                             "folder it is started in:", "libexec/fr/fr-folder FOLDER\n",
                             "libexec/fr/fr.env", "/fr/fr.env.\nSee man fr.\n"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        // getline strips the newline, so each line must be at most 79 characters without it.
        EXPECT_LE(line.size(), 79U) << line;
    }
}

} // namespace
