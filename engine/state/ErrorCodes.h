#pragma once

#include <cstdint>

namespace fr::errorcode {

// The program's error codes that the engine posts; ErrorState holds their texts.
constexpr std::int32_t none = 0;
constexpr std::int32_t fileNotFound = 2;
constexpr std::int32_t pathNotFound = 3;
constexpr std::int32_t tooManyOpenFiles = 4;
constexpr std::int32_t accessDenied = 5;
constexpr std::int32_t insufficientMemory = 8;
constexpr std::int32_t notAvailable = 33; ///< also the ordinary end of a file's data
constexpr std::int32_t notOpen = 37;
constexpr std::int32_t invalidName = 45;
constexpr std::int32_t alreadyOpen = 52;
constexpr std::int32_t exclusiveRequired = 63;
constexpr std::int32_t changedMeanwhile = 89;
constexpr std::int32_t fileSystemError = 90;

} // namespace fr::errorcode
