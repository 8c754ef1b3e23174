/*
 * Maps an errno value to the run's numeric error codes, and any value not listed to 90.
 * codeOfLastError reads errno, so it must come before anything that could change errno.
 */
#include "engine/textfile/SystemErrors.h"

#include <cerrno>

namespace fr {

std::int32_t errorCodeForErrno(int error) {
    switch (error) {
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    // A file that is busy or locked counts as access denied.
    case EAGAIN:
        return 5;
    case ENOMEM:
        return 8;
    case ENAMETOOLONG:
        return 45;
    default:
        return 90;
    }
}

std::int32_t codeOfLastError() {
    return errorCodeForErrno(errno);
}

} // namespace fr
