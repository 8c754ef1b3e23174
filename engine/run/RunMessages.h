#pragma once

#include "engine/state/ErrorState.h"
#include "engine/state/FileList.h"

#include <string>
#include <string_view>

namespace fr {

/// "An error occurred while <action>: " + the entry's name + "|Error: (code) " + ErrorText.
std::string fileErrorMessage(std::string_view action, const FileListRecord& entry,
                             const ErrorState& error);

/// The message for a file with a line that does not fit the 256-character field.
std::string lineLengthMessage(const FileListRecord& entry);

} // namespace fr
