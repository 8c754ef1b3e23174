/*
 * Maps each rewrite failure to the error code the user is shown; NotDurable and Torn share the
 * file-system error.
 */
#include "engine/commit/RewriteFailure.h"

#include "engine/state/ErrorCodes.h"

namespace fr {

std::int32_t userCodeOf(RewriteFailure failure) {
    switch (failure) {
    case RewriteFailure::None:
        return errorcode::none;
    case RewriteFailure::NotWritten:
        return errorcode::accessDenied;
    case RewriteFailure::OutOfMemory:
        return errorcode::insufficientMemory;
    case RewriteFailure::ChangedMeanwhile:
        return errorcode::changedMeanwhile;
    case RewriteFailure::NameLost:
        return errorcode::fileNotFound;
    case RewriteFailure::NotDurable:
    case RewriteFailure::Torn:
        return errorcode::fileSystemError;
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return errorcode::fileSystemError;
}

} // namespace fr
