/*
 * Lists the program's error codes. ErrorState.cpp pairs each one with its text, and the numbers
 * leave gaps. FileList::fetch posts entryNotFound, and ScanFile posts insufficientMemory. ScanFile
 * treats notAvailable as the normal end of a read, with no message. A code missing from the table
 * is shown through unknownError's text, so post(1) gives "Unknown Error Posted : 1".
 */
#pragma once

#include <cstdint>

namespace fr::errorcode {

// Every code of the program's error table; ErrorState holds their texts.
constexpr std::int32_t none = 0;
// none (0) has no table text, so builtInErrorText(0) is empty.
constexpr std::int32_t fileNotFound = 2;
constexpr std::int32_t pathNotFound = 3;
constexpr std::int32_t tooManyOpenFiles = 4;
constexpr std::int32_t accessDenied = 5;
constexpr std::int32_t memoryCorrupted = 7;
constexpr std::int32_t insufficientMemory = 8;
// Posted by FileList::fetch for a number below 1 or above count().
constexpr std::int32_t entryNotFound = 30;
constexpr std::int32_t alreadyLocked = 32;
constexpr std::int32_t notAvailable = 33; ///< also the ordinary end of a file's data
constexpr std::int32_t recordNotFound = 35;
constexpr std::int32_t invalidDataFile = 36;
constexpr std::int32_t notOpen = 37;
constexpr std::int32_t invalidKeyFile = 38;
constexpr std::int32_t duplicateKey = 40;
constexpr std::int32_t recordHeld = 43;
constexpr std::int32_t invalidName = 45;
constexpr std::int32_t keyFileMustBeRebuilt = 46;
constexpr std::int32_t invalidRecordDeclaration = 47;
constexpr std::int32_t cannotLogTransaction = 48;
constexpr std::int32_t alreadyOpen = 52;
constexpr std::int32_t invalidQuendalFile = 53;
constexpr std::int32_t noCreateAttribute = 54;
constexpr std::int32_t mustBeShared = 55;
constexpr std::int32_t logoutAlreadyActive = 56;
constexpr std::int32_t invalidMemoFile = 57;
constexpr std::int32_t exclusiveRequired = 63;
constexpr std::int32_t sharingViolation = 64;
constexpr std::int32_t cannotRollBack = 65;
constexpr std::int32_t memoFileMissing = 73;
constexpr std::int32_t invalidFieldType = 75;
constexpr std::int32_t invalidIndexString = 76;
constexpr std::int32_t cannotAccessIndex = 77;
constexpr std::int32_t invalidParameterCount = 78;
constexpr std::int32_t unsupportedDataType = 79;
constexpr std::int32_t unsupportedDriverFunction = 80;
constexpr std::int32_t unknownError = 81; ///< its text leads that of a code the table lacks
constexpr std::int32_t invalidKeyLength = 88;
constexpr std::int32_t changedMeanwhile = 89;
constexpr std::int32_t fileSystemError = 90;
constexpr std::int32_t logoutNotActive = 91;
constexpr std::int32_t buildInProgress = 92;
constexpr std::int32_t buildCancelled = 93;
constexpr std::int32_t recordLimitExceeded = 94;
constexpr std::int32_t serverNotFound = 95;
constexpr std::int32_t remoteObjectNotFound = 96;

} // namespace fr::errorcode
