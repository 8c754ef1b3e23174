#pragma once

#include <string>

namespace fr {

class SystemCalls;

/// The folder for journals that cannot lie beside their file: $XDG_STATE_HOME/fr, by
/// default ~/.local/state/fr. Empty when neither variable nor the user's home is known.
std::string stateFolderPath();

/// Opens the state folder; with `create`, makes it and missing parents first (mode 0700).
/// -1 when it does not exist or cannot be made, or when it is not a folder of the effective
/// user's that no one else may enter (a link in its place included).
int openStateFolder(SystemCalls& system, bool create);

/// Plays back or removes every journal in the state folder, as at start, so that files a
/// crash left mid-rewrite get their former content back. Shows nothing.
void recoverStateFolder(SystemCalls& system);

} // namespace fr
