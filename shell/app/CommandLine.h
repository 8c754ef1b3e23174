#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace fr {

/// What fr's command line asks for: the window, or an answer without it.
enum class CommandLineRequest { Window, Help, Version, Wrong };

/// The request of `arguments`, the program's argv without its name. No argument is the
/// window; "--help" or "-h", and "--version", alone are answered; anything else is wrong.
CommandLineRequest readCommandLine(std::span<const char* const> arguments);

/// The usage text that --help prints, ending with a line end.
std::string usageText();

/// Answers a command line that asks for no window: the usage on `out` (exit code 0), the
/// version on `out` (0), or, for a wrong one, the usage on `error` (2). Empty for the window.
std::optional<int> answerCommandLine(std::span<const char* const> arguments, std::ostream& out,
                                     std::ostream& error);

} // namespace fr
