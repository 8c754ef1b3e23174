#pragma once

#include "engine/run/WindowOps.h"
#include "engine/state/ErrorState.h"
#include "engine/state/FileList.h"
#include "engine/state/ProgramState.h"

#include <string>
#include <string_view>

namespace fr {

/// "An error occurred while <action>: " + the entry's name + "|Error: (code) " + ErrorText.
std::string fileErrorMessage(std::string_view action, const FileListRecord& entry,
                             const ErrorState& error);

/// Shows fileErrorMessage for the current entry in a stop box: the one place where a failure
/// to open, read, empty or write a file becomes a message.
void showFileError(ProgramState& state, WindowOps& window, std::string_view action);

/// The message for a file with a line that does not fit the 256-character field.
std::string lineLengthMessage(const FileListRecord& entry);

} // namespace fr
