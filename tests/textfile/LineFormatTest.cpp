/*
 * Tests the fixed-width line records with tables of named cases. storeLine copies one line into a
 * space-padded record, expanding tabs, and reports how many bytes it took and why it stopped.
 * expandedWidth must agree with storeLine on when a line is cut. skipRestOfLine consumes the rest
 * of a line, possibly across pieces. appendLine writes a record back without its trailing spaces
 * and with CrLf.
 */
#include "engine/textfile/LineFormat.h"

#include <gtest/gtest.h>
#include <string>

namespace fr::lineformat {
namespace {

const std::string ctrlZ(1, endMark);

std::string chars(std::size_t count, char c = 'a') {
    return std::string(count, c);
}

// Names each row of a table by its `name`.
constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// Pads with spaces to the record width, as storeLine leaves the unused end of a record.
std::string padded(std::string text) {
    text.resize(lineWidth, ' ');
    return text;
}

struct StoreCase {
    const char* name;
    std::string bytes;
    std::string stored; ///< the record without its padding
    // Input bytes consumed: this includes a CrLf terminator but not an end mark.
    std::size_t taken;
    StoreEnd end;
};

// Tabs move to the next multiple of eight, so "ab\tc" gets six spaces. A lone CR or LF is stored
// as content. A full record stops taking input: Over256 takes 256 of its 300 bytes.
const StoreCase storeCases[] = {
    {"CrLf", "abc\r\ndef", "abc", 5, StoreEnd::Terminated},
    {"CrLfAlone", "\r\n", "", 2, StoreEnd::Terminated},
    {"LoneLf", "a\nb\r\n", "a\nb", 5, StoreEnd::Terminated},
    {"LoneCr", "a\rb\r\n", "a\rb", 5, StoreEnd::Terminated},
    {"LoneCrAtEnd", "ab\r", "ab\r", 3, StoreEnd::EndOfData},
    {"Chars255", chars(255) + "\r\n", chars(255), 257, StoreEnd::Terminated},
    {"Exactly256", chars(256) + "\r\n", chars(256), 256, StoreEnd::RecordFull},
    {"Over256", chars(300) + "\r\n", chars(256), 256, StoreEnd::RecordFull},
    {"Tab", "ab\tc\r\n", "ab      c", 6, StoreEnd::Terminated},
    {"TabAtStart", "\tx\r\n", "        x", 4, StoreEnd::Terminated},
    {"TabOnAStop", "abcdefgh\tx\r\n", "abcdefgh        x", 12, StoreEnd::Terminated},
    {"TabFillsTheRecord", chars(254) + "\tx\r\n", chars(254), 255, StoreEnd::RecordFull},
    {"CtrlZ", "ab" + ctrlZ + "cd\r\n", "ab", 2, StoreEnd::EndOfData},
    {"CtrlZFirst", ctrlZ + "ab", "", 0, StoreEnd::EndOfData},
    {"NulAndHighBytes", std::string("a\0\xff\r\n", 5), std::string("a\0\xff", 3), 5,
     StoreEnd::Terminated},
    {"NoFinalTerminator", "abc", "abc", 3, StoreEnd::EndOfData},
    {"EmptyInput", "", "", 0, StoreEnd::EndOfData},
};

class StoreLine : public testing::TestWithParam<StoreCase> {};

TEST_P(StoreLine, FillsTheRecordAndTellsWhatItTook) {
    const StoreCase& c = GetParam();
    std::string record(lineWidth, '#'); // whatever was there before is overwritten
    const StoreResult result = storeLine(c.bytes, record.data());
    EXPECT_EQ(record, padded(c.stored));
    EXPECT_EQ(result.taken, c.taken);
    EXPECT_EQ(result.end, c.end);
}

INSTANTIATE_TEST_SUITE_P(LineFormat, StoreLine, testing::ValuesIn(storeCases), caseName);

struct WidthCase {
    const char* name;
    std::string content;
    std::size_t width;
};

const WidthCase widthCases[] = {
    {"Empty", "", 0},
    {"NoTab", "abc", 3},
    {"TabFirst", "\tx", 9},
    {"TabAtStop", chars(8) + "\t", 16},
    {"TabAfterSeven", chars(7) + "\tx", 9},
    {"TwoTabs", "\t\t", 16},
    {"CrAndNul", std::string("\r\0x", 3), 3},
    {"TabsTo256", std::string(32, '\t'), 256},
    {"TabsPast256", std::string(32, '\t') + "x", 257},
    {"Chars257", chars(257), 257},
};

class ExpandedWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(ExpandedWidth, AgreesWithStoreLine) {
    const WidthCase& c = GetParam();
    EXPECT_EQ(expandedWidth(c.content), c.width);
    // Storing cuts the line exactly when it is wider than the record.
    std::string record(lineWidth, '#');
    const StoreResult stored = storeLine(c.content, record.data());
    // The macro's comma splits this into two booleans that must be equal: whether storing took
    // less than all the content, and whether the width passes lineWidth. So TabsTo256 is taken
    // whole, while TabsPast256 is cut.
    EXPECT_EQ(stored.taken<c.content.size(), c.width> lineWidth);
}

INSTANTIATE_TEST_SUITE_P(LineFormat, ExpandedWidth, testing::ValuesIn(widthCases), caseName);

struct SkipCase {
    const char* name;
    std::string bytes;
    bool isLast;
    // contentBytes counts the bytes before the line's terminator or end mark.
    std::size_t taken;
    bool done;
    std::size_t contentBytes;
};

// With isLast false, a trailing CR is held back because an LF may start the next piece, so
// CrLastOfMore takes 2 bytes and is not done. Unlike storeLine, skipping consumes an end mark:
// CtrlZ takes 3 bytes, 2 of them content.
const SkipCase skipCases[] = {
    {"CrLf", "xyz\r\nnext", false, 5, true, 3},
    {"LoneLf", "x\ny\r\n", false, 5, true, 3},
    {"LoneCr", "x\ry\r\n", false, 5, true, 3},
    {"CrLastOfMore", "xy\r", false, 2, false, 2},
    {"CrLastOfAll", "xy\r", true, 3, true, 3},
    {"CtrlZ", "xy" + ctrlZ + "z\r\n", false, 3, true, 2},
    {"CtrlZAfterLoneCr", "x\ry" + ctrlZ, false, 4, true, 3},
    {"NoTerminatorMoreToCome", "xyz", false, 3, false, 3},
    {"NoFinalTerminator", "xyz", true, 3, true, 3},
    {"EmptyInputMoreToCome", "", false, 0, false, 0},
    {"EmptyInput", "", true, 0, true, 0},
};

class SkipRestOfLine : public testing::TestWithParam<SkipCase> {};

TEST_P(SkipRestOfLine, TakesUpToTheTerminator) {
    const SkipCase& c = GetParam();
    const SkipResult result = skipRestOfLine(c.bytes, c.isLast);
    EXPECT_EQ(result.taken, c.taken);
    EXPECT_EQ(result.done, c.done);
    EXPECT_EQ(result.contentBytes, c.contentBytes);
}

INSTANTIATE_TEST_SUITE_P(LineFormat, SkipRestOfLine, testing::ValuesIn(skipCases), caseName);

struct AppendCase {
    const char* name;
    std::string record; ///< padded to the full width before it is appended
    std::string appended;
};

// Only trailing spaces are dropped. SpaceAt256 loses its last byte, while inner spaces, tabs and
// the end mark are written unchanged.
const AppendCase appendCases[] = {
    {"Short", "abc", "abc\r\n"},
    {"Blank", "", "\r\n"},
    {"InnerSpacesKept", " a  b ", " a  b\r\n"},
    {"Exactly256", chars(256), chars(256) + "\r\n"},
    {"SpaceAt256", chars(255) + " ", chars(255) + "\r\n"},
    {"ControlBytesKept", "a\tb" + ctrlZ, "a\tb\x1a\r\n"},
};

class AppendLine : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendLine, WritesTheClippedRecordAndCrLf) {
    const AppendCase& c = GetParam();
    // The return value counts only the appended bytes, for example 5 for "abc\r\n".
    std::string out = "before";
    EXPECT_EQ(appendLine(out, padded(c.record)), c.appended.size());
    EXPECT_EQ(out, "before" + c.appended);
}

INSTANTIATE_TEST_SUITE_P(LineFormat, AppendLine, testing::ValuesIn(appendCases), caseName);

} // namespace
} // namespace fr::lineformat
