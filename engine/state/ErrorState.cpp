/*
 * Maps error codes to texts and keeps the current error in ErrorState. builtInErrorText searches a
 * fixed table. post looks for a text in replacements_, then the table, and finally builds
 * unknownError's text plus the code. It drops leading spaces and keeps at most 79 characters.
 * clear resets the code to none and empties the text.
 */
#include "engine/state/ErrorState.h"

#include "engine/state/ErrorCodes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace fr {
namespace {

using namespace errorcode;

// The 45 must not be less than the number of entries, or compilation fails. Trailing spaces, as in
// "Invalid Number Of Parameters ", survive post, which trims only leading ones.
constexpr std::array<std::pair<std::int32_t, std::string_view>, 45> errorTexts{{
    {fileNotFound, "File Not Found"},
    {pathNotFound, "Path Not Found"},
    {tooManyOpenFiles, "Too Many Open Files"},
    {accessDenied, "Access Denied"},
    {memoryCorrupted, "Memory Corrupted"},
    {insufficientMemory, "Insufficient Memory"},
    {entryNotFound, "Entry Not Found"},
    {alreadyLocked, "File Is Already Locked"},
    {notAvailable, "Record Not Available"},
    {recordNotFound, "Record Not Found"},
    {invalidDataFile, "Invalid Data File"},
    {notOpen, "File Not Open"},
    {invalidKeyFile, "Invalid Key File"},
    {duplicateKey, "Creates Duplicate Key"},
    {recordHeld, "Record Is Already Held"},
    {invalidName, "Invalid Filename"},
    {keyFileMustBeRebuilt, "Key File Must Be Rebuilt"},
    {invalidRecordDeclaration, "Invalid Record Declaration"},
    {cannotLogTransaction, "Unable To Log Transaction"},
    {alreadyOpen, "File Already Open"},
    {invalidQuendalFile, "Invalid Quendal File"},
    {noCreateAttribute, "No Create Attribute"},
    {mustBeShared, "File Must Be Shared"},
    {logoutAlreadyActive, "LOGOUT Already Active"},
    {invalidMemoFile, "Invalid Memo File"},
    {exclusiveRequired, "Exclusive Access Required"},
    {sharingViolation, "Sharing Violation"},
    {cannotRollBack, "Unable To ROLLBACK Transaction"},
    {memoFileMissing, "Memo File Missing"},
    {invalidFieldType, "Invalid Field Type Descriptor"},
    {invalidIndexString, "Invalid Index String"},
    {cannotAccessIndex, "Unable To Access Index"},
    {invalidParameterCount, "Invalid Number Of Parameters "},
    {unsupportedDataType, "Unsupported Data Type In File"},
    {unsupportedDriverFunction, "Unsupported File Driver Function"},
    {unknownError, "Unknown Error Posted"},
    {invalidKeyLength, "Invalid Key Length"},
    {changedMeanwhile, "Record Changed By Another Station"},
    {fileSystemError, "File System Error"},
    {logoutNotActive, "LOGOUT Not Active"},
    {buildInProgress, "BUILD In Progress"},
    {buildCancelled, "BUILD Cancelled"},
    {recordLimitExceeded, "Record Limit Exceeded"},
    {serverNotFound, "Server Not Found"},
    {remoteObjectNotFound, "Remote Object Not Found"},
}};

} // namespace

// A linear search over the table. The empty result for unlisted codes (none included) is what
// makes post fall back.
std::string_view builtInErrorText(std::int32_t code) {
    const auto it = std::find_if(errorTexts.begin(), errorTexts.end(),
                                 [code](const auto& entry) { return entry.first == code; });
    return it == errorTexts.end() ? std::string_view{} : it->second;
}

void ErrorState::post(std::int32_t code) {
    ErrorCode = code;
    std::string text;
    // replacements_ is checked first, so an entry there takes the place of a table text for that
    // code.
    if (const auto it = replacements_.find(code); it != replacements_.end())
        text = it->second;
    else if (const auto builtIn = builtInErrorText(code); !builtIn.empty())
        text = builtIn;
    else
        text = std::string(builtInErrorText(unknownError)) + " : " + std::to_string(code);
    // find_first_not_of gives npos for empty or all-space text, and min clamps it to size so
    // substr returns empty instead of throwing. For "  Access Denied", start is 2.
    const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
    // Cut to 79 characters; shorter texts are kept whole.
    ErrorText = std::string_view(text).substr(start, 79);
}

void ErrorState::clear() {
    // none is 0; ScanFile reads ErrorCode 0 as no error.
    ErrorCode = none;
    ErrorText.clear();
}

} // namespace fr
