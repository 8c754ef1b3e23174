/*
 * Maps a failed system call's errno to the program's error codes, folding several errnos onto one
 * code and every unlisted errno onto the general file-system code.
 */
#include "engine/system/SystemErrors.h"

#include "engine/state/ErrorCodes.h"

#include <cerrno>

namespace fr {

std::int32_t errorCodeForErrno(int error) {
    switch (error) {
    case ENOENT:
        return errorcode::fileNotFound;
    case ENOTDIR:
        return errorcode::pathNotFound;
    case EMFILE:
    case ENFILE:
        return errorcode::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EAGAIN:
        return errorcode::accessDenied;
    case ENOMEM:
        return errorcode::insufficientMemory;
    case ENAMETOOLONG:
        return errorcode::invalidName;
    default:
        return errorcode::fileSystemError;
    }
}

std::int32_t codeOfLastError() {
    // Reads errno as it stands, so call it before any other call can change it.
    return errorCodeForErrno(errno);
}

} // namespace fr
