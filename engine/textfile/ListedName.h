#pragma once

#include <cstdint>
#include <string>

namespace fr {

class SystemCalls;

/// How the run's file list saw a name.
enum class ListedAs {
    File, ///< a regular file: a symbolic link found in its place is refused
    Link, ///< a symbolic link: followed when its owner is the user or the folder's owner
};

/// The folder part of a name, "." when it has none.
std::string folderOf(const std::string& name);
/// The last part of a name.
std::string entryOf(const std::string& name);

/// Opens the existing file `name` with the open `flags`, as it was listed. 0 with `fd` set,
/// or an error code: 5 for a symbolic link where a file was listed, or a listed link that
/// neither the user nor the folder's owner made, or one swapped while it was followed;
/// 3 when a folder of the name is missing; else the system's error as a code.
std::int32_t openListedName(SystemCalls& system, const std::string& name, int flags,
                            ListedAs listed, int& fd);

} // namespace fr
