#pragma once

#include "engine/state/FileList.h"

#include <sys/stat.h>

namespace fr {

/// Fills the entry's DATE, TIME, SIZE and ATTRIB from the status of its file: the local
/// modification time, the size's low 32 bits, and the read-only attribute (0x01) when
/// nobody may write the file.
void describeStatus(FileListRecord& record, const struct stat& status);

} // namespace fr
