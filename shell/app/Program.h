#pragma once

namespace fr {

/// The whole program: start, the main window until it is closed, and stop; returns the exit
/// code, 0. `arguments` is main's argv: with --help, -h or --version alone, the answer is
/// printed without a window (0), any other argument is refused with the usage (2), and
/// without a display fr says so and returns 1.
int runProgram(int argumentCount, char** arguments);

} // namespace fr
