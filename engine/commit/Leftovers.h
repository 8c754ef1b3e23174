#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace fr {

class SystemCalls;

/// A new hidden temporary name for the entry `name`: ".NAME.fr-" and six random letters or
/// digits, NAME cut to 200 bytes so that the whole fits a file name.
std::string temporaryName(std::string_view name);

/// True when `candidate` is a name that temporaryName(name) can give.
bool isTemporaryOf(std::string_view candidate, std::string_view name);

/// Removes each of `candidates` in directory `dirFd` that is a temporary file of the entry
/// `name` which no process holds, as a kill leaves them: a regular file with one link, of
/// the effective user or of `fileOwner`, the owner of the file. Journals are never among them.
void removeStaleTemporaries(SystemCalls& system, int dirFd, std::string_view name, uid_t fileOwner,
                            const std::vector<std::string>& candidates);

} // namespace fr
