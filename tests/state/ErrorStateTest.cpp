/*
 * Tests ErrorState's posting of error codes and its built-in table of texts. The first test checks
 * that each post sets ErrorCode and an 80-character, space-padded ErrorText taken from the
 * replacements, the built-in table or an "Unknown Error Posted" text naming the code, and that
 * clear resets both. The second compares builtInErrorText with the expected table over codes -1 to
 * 128, expecting an empty text for every code not in it.
 */
#include "engine/state/ErrorState.h"

#include <gtest/gtest.h>

namespace fr {
namespace {

// ErrorText is compared at a fixed 80 characters, so expected texts are padded with spaces to that
// length.
std::string padded80(std::string text) {
    text.resize(80, ' ');
    return text;
}

TEST(ErrorState, PostsTableTextReplacementOrUnknown) {
    // Code 2 overrides a built-in text, 7 tests the trimming of leading spaces, and 8's 100
    // characters test the cut.
    std::map<std::int32_t, std::string> replacements{
        {2, "Missing"}, {7, "   spaced out"}, {8, std::string(100, 'x')}};
    ErrorState error(replacements);
    struct Case {
        std::int32_t code;
        std::string text;
    };
    // Code 78 keeps its trailing space; 39 and -4 are in neither the table nor the replacements
    // and get the text naming the code; 8 is cut to 79 characters, so the 80th is a pad space.
    const Case cases[] = {
        {5, "Access Denied"},
        {78, "Invalid Number Of Parameters "},
        {39, "Unknown Error Posted : 39"},
        {-4, "Unknown Error Posted : -4"},
        {2, "Missing"},
        {7, "spaced out"},         // leading spaces go
        {8, std::string(79, 'x')}, // cut to 79
    };
    // All posts go to one object, so each must replace the previous text in full.
    for (const Case& c : cases) {
        error.post(c.code);
        EXPECT_EQ(error.ErrorCode, c.code);
        EXPECT_EQ(error.ErrorText.view(), padded80(c.text)) << c.code;
    }
    error.clear();
    EXPECT_EQ(error.ErrorCode, 0);
    EXPECT_EQ(error.ErrorText.view(), std::string(80, ' '));
}

TEST(ErrorState, TableHoldsEveryCodeWithItsText) {
    const std::map<std::int32_t, std::string_view> table{
        {2, "File Not Found"},
        {3, "Path Not Found"},
        {4, "Too Many Open Files"},
        {5, "Access Denied"},
        {7, "Memory Corrupted"},
        {8, "Insufficient Memory"},
        {30, "Entry Not Found"},
        {32, "File Is Already Locked"},
        {33, "Record Not Available"},
        {35, "Record Not Found"},
        {36, "Invalid Data File"},
        {37, "File Not Open"},
        {38, "Invalid Key File"},
        {40, "Creates Duplicate Key"},
        {43, "Record Is Already Held"},
        {45, "Invalid Filename"},
        {46, "Key File Must Be Rebuilt"},
        {47, "Invalid Record Declaration"},
        {48, "Unable To Log Transaction"},
        {52, "File Already Open"},
        {53, "Invalid Quendal File"},
        {54, "No Create Attribute"},
        {55, "File Must Be Shared"},
        {56, "LOGOUT Already Active"},
        {57, "Invalid Memo File"},
        {63, "Exclusive Access Required"},
        {64, "Sharing Violation"},
        {65, "Unable To ROLLBACK Transaction"},
        {73, "Memo File Missing"},
        {75, "Invalid Field Type Descriptor"},
        {76, "Invalid Index String"},
        {77, "Unable To Access Index"},
        {78, "Invalid Number Of Parameters "},
        {79, "Unsupported Data Type In File"},
        {80, "Unsupported File Driver Function"},
        {81, "Unknown Error Posted"},
        {88, "Invalid Key Length"},
        {89, "Record Changed By Another Station"},
        {90, "File System Error"},
        {91, "LOGOUT Not Active"},
        {92, "BUILD In Progress"},
        {93, "BUILD Cancelled"},
        {94, "Record Limit Exceeded"},
        {95, "Server Not Found"},
        {96, "Remote Object Not Found"},
    };
    // The range runs past both ends of the listed codes, so negatives, gaps and codes above 96
    // must all give an empty text.
    for (std::int32_t code = -1; code <= 128; ++code) {
        const auto it = table.find(code);
        EXPECT_EQ(builtInErrorText(code), it == table.end() ? "" : it->second) << code;
    }
}

} // namespace
} // namespace fr
