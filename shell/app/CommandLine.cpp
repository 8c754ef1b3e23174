/*
 * Turns the program's arguments into one of four requests and answers those that need no window.
 * readCommandLine classifies the arguments. answerCommandLine prints the usage or the version and
 * picks the exit code. usageText builds the help from the launcher and environment-file names in
 * programInfo.
 */
#include "shell/app/CommandLine.h"

#include "ProgramInfo.h"

#include <string_view>

namespace fr {

CommandLineRequest readCommandLine(std::span<const char* const> arguments) {
    if (arguments.empty()) {
        return CommandLineRequest::Window;
    }
    // Two or more arguments are wrong even when each alone would be valid, so "-h --version"
    // prints the usage on the error stream with code 2.
    if (arguments.size() > 1) {
        return CommandLineRequest::Wrong;
    }
    // The comparison is exact and case-sensitive: "--HELP" or "-help" falls through to Wrong.
    const std::string_view argument = arguments.front();
    if (argument == "--help" || argument == "-h") {
        return CommandLineRequest::Help;
    }
    if (argument == "--version") {
        return CommandLineRequest::Version;
    }
    return CommandLineRequest::Wrong;
}

std::string usageText() {
    return std::string("Usage: fr\n"
                       "       fr --help | -h\n"
                       "       fr --version\n"
                       "\n"
                       "fr works in the folder it is started in: its window replaces a text in\n"
                       "every file there that a file mask selects. It takes no other arguments.\n"
                       "\n"
                       "To open fr on a folder, start it there (cd FOLDER && fr), or give the\n"
                       "folder to the launcher:\n"
                       "  ") +
           programInfo::launcher +
           " FOLDER\n"
           "\n"
           "fr reads the environment file beside its program file: the installed fr\n"
           "reads " +
           programInfo::environmentLink + ", a link to " + programInfo::environmentFile +
           ".\nSee man fr.\n";
}

std::optional<int> answerCommandLine(std::span<const char* const> arguments, std::ostream& out,
                                     std::ostream& error) {
    switch (readCommandLine(arguments)) {
    case CommandLineRequest::Window:
        return std::nullopt;
    case CommandLineRequest::Help:
        out << usageText();
        return 0;
    case CommandLineRequest::Version:
        out << "fr " << programInfo::version << '\n';
        return 0;
    // Wrong only breaks out of the switch, so the usage goes to the error stream with exit code 2,
    // marking a misuse rather than a request for help.
    case CommandLineRequest::Wrong:
        break;
    }
    error << usageText();
    return 2;
}

} // namespace fr
