/*
 * Runs TextFile through FileUnderTest: readAll reads from SET to the first failing NEXT, rewrite
 * replaces the contents with EMPTY, ADD and CLOSE, and readAndRewrite chains OPEN, readAll and
 * rewrite. sharesFlushes probes a folder's file system, and StateFolderAt swaps XDG_STATE_HOME for
 * its lifetime.
 */
#include "tests/textfile/TextFileTestSupport.h"

#include "engine/system/FileSystemKind.h"
#include "engine/system/SystemCalls.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fr::test {

bool sharesFlushes(const std::string& folder) {
    // The descriptor serves only fstat and fileSystemOf; a failed open or fstat gives false.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    const bool shares = fd >= 0 && ::fstat(fd, &status) == 0 &&
                        fileSystemOf(systemCalls(), fd, status).flushedWholeBySyncfs;
    if (fd >= 0)
        ::close(fd);
    return shares;
}

std::vector<ReadLine> FileUnderTest::readAll(std::int32_t& endCode) {
    std::vector<ReadLine> lines;
    file.SET();
    for (;;) {
        file.NEXT();
        // BYTES is taken right after NEXT, while it still gives this line's length.
        if (error.ErrorCode != 0)
            break;
        lines.push_back({std::string(file.ASC.REGEL.clipped()), file.BYTES()});
    }
    endCode = error.ErrorCode;
    return lines;
}

std::int32_t FileUnderTest::readAndRewrite(const std::vector<std::string>& records) {
    file.OPEN(0x22, listed);
    if (error.ErrorCode != 0)
        return error.ErrorCode;
    std::int32_t endCode = 0;
    readAll(endCode);
    // Only the end-of-data code lets the rewrite go ahead; the lines read are discarded.
    if (endCode != 33) {
        file.CLOSE();
        return endCode;
    }
    return rewrite(records);
}

std::int32_t FileUnderTest::rewrite(const std::vector<std::string>& records) {
    std::int32_t first = 0;
    // Keeps the first nonzero code; later ADDs still run after a failure, but their codes are
    // dropped.
    const auto note = [&] {
        if (first == 0)
            first = error.ErrorCode;
    };
    file.EMPTY();
    note();
    if (first != 0) {
        file.CLOSE();
        return first;
    }
    for (const auto& record : records) {
        file.ASC.REGEL = record;
        file.ADD();
        note();
    }
    file.CLOSE();
    note();
    return first;
}

StateFolderAt::StateFolderAt(const std::string& folder) {
    if (const char* previous = std::getenv("XDG_STATE_HOME")) {
        previous_ = previous;
        hadPrevious_ = true;
    }
    // The final 1 overwrites any value already set.
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
}

StateFolderAt::~StateFolderAt() {
    if (hadPrevious_)
        setenv("XDG_STATE_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

} // namespace fr::test
