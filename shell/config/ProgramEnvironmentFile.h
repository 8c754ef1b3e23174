#pragma once

#include "engine/state/StartupConfig.h"
#include "engine/text/Charset.h"

#include <cstddef>
#include <filesystem>

namespace fr {

/// Bytes read of an environment file at most; the rest is ignored, as after a Ctrl-Z.
inline constexpr std::size_t maxEnvironmentFileSize = 1024 * 1024;

/// Applies the environment file `file` to `config`. False, with `config` untouched, when it
/// cannot be opened or is not a regular file (or a link to one) once opened.
bool readEnvironmentFile(const std::filesystem::path& file, StartupConfig& config,
                         const Charset& charset);

/// Applies the environment file beside the program at `programPath` to `config`. False,
/// with `config` untouched, when there is none or it cannot be read.
bool readEnvironmentFileOf(const std::filesystem::path& programPath, StartupConfig& config,
                           const Charset& charset);

/// The environment file for the program at `programPath`, looked up in its folder without
/// regard to case; empty when there is none.
///
/// Its name is the program file's name with the extension replaced by "ENV", or with ".ENV"
/// appended when the name has none. Only regular files (or links to one) count; where
/// several names match, an exact match wins, then the first in byte order.
std::filesystem::path findEnvironmentFile(const std::filesystem::path& programPath);

/// Reads the file beside the running program (/proc/self/exe) when there is one; a missing
/// or unreadable file leaves every default.
void readStartupConfiguration(StartupConfig& config, const Charset& charset);

} // namespace fr
