/*
 * Drives TextFile through FileUnderTest with table-driven gtest suites: each case writes its bytes
 * into a TempDir file, opens it with OPEN(0x22), then reads, flags, writes or round-trips it and
 * compares against its table row. Read cases run once with a 258-byte window and once with a 256
 * KiB window, so line splitting must not depend on where a window edge falls. The tables pin the
 * text rules: a lone CR or LF stays in the record, tabs expand to 8-column stops, records clip at
 * 256 characters while BYTES still counts the whole line, and Ctrl-Z ends a line or, at a line
 * start, the data. HugeFileCalls overrides the system calls to fake a file past 2 GiB without
 * writing one.
 */
#include "engine/system/SystemCalls.h"
#include "tests/support/TempDir.h"
#include "tests/textfile/TextFileTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fr::test {
namespace {

// One read scenario: the file's raw bytes and the lines NEXT must yield, each with its clipped
// text and the byte count BYTES reports after it; `name` becomes the gtest parameter name.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<ReadLine> lines;
};

std::string chars(std::size_t count, char c = 'a') {
    return std::string(count, c);
}

// Short lines before a 300-character line put its CR at the last byte of the read window.
std::string overLongLineAcrossWindow() {
    // Worked: 87281 lines of three bytes fill bytes 0..261842, the 300 characters take
    // 261843..262142, so the CR lands at 262143, the final byte of a 256 * 1024 = 262144-byte
    // window.
    std::string bytes;
    for (int i = 0; i < 87281; ++i)
        bytes += "x\r\n";
    return bytes + chars(300) + "\r\nend\r\n";
}

std::vector<ReadLine> withShortLines(std::vector<ReadLine> tail) {
    // Each short line "x\r\n" reads back as text "x" with 3 bytes, matching the 87281 lines
    // overLongLineAcrossWindow writes before the tail.
    std::vector<ReadLine> lines(87281, ReadLine{"x", 3});
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

// Tabs pad to the next multiple of 8, e.g. "ab\t" gives 2 characters plus 6 spaces; Chars300 clips
// the text to 256 but counts all 302 bytes; Ctrl-Z inside a line, or right after 256 characters,
// ends just that line and is counted in its bytes (3 for "ab\x1a").
const std::vector<ReadCase> readCases = {
    {"EmptyFile", "", {}},
    {"NoFinalTerminator", "abc\r\ndef", {{"abc", 5}, {"def", 3}}},
    {"CrLfAlone", "\r\n", {{"", 2}}},
    {"LoneLf", "a\nb\n", {{"a\nb\n", 4}}},
    {"LoneCr", "a\rb\r\n", {{"a\rb", 5}}},
    {"LoneCrAtEnd", "ab\r", {{"ab\r", 3}}},
    {"TabAtPosition1", "\tx\r\n", {{"        x", 4}}},
    {"TabAtPosition6", "abcde\tx\r\n", {{"abcde   x", 9}}},
    {"TabAfterTwo", "ab\tc\r\n", {{"ab      c", 6}}},
    {"NulAndHighBytes", std::string("a\0\xff", 3) + "\r\n", {{std::string("a\0\xff", 3), 5}}},
    {"Chars254", chars(254) + "\r\n", {{chars(254), 256}}},
    {"Chars255", chars(255) + "\r\n", {{chars(255), 257}}},
    {"Chars256", chars(256) + "\r\n", {{chars(256), 258}}},
    {"Chars300", chars(300) + "\r\nnext\r\n", {{chars(256), 302}, {"next", 6}}},
    {"Last256NoTerminator", chars(256), {{chars(256), 256}}},
    {"CtrlZAtLineStart",
     "ab\r\n\x1a"
     "cd\r\n",
     {{"ab", 4}}},
    {"CtrlZFirstByte",
     "\x1a"
     "ab",
     {}},
    {"CtrlZInsideLine",
     "ab\x1a"
     "cd\r\n",
     {{"ab", 3}, {"cd", 4}}},
    {"CtrlZAfter256",
     chars(256) + "\x1a"
                  "cd",
     {{chars(256), 257}, {"cd", 2}}},
    {"CrLfCtrlZAtEnd", "abc\r\n\x1a", {{"abc", 5}}},
    {"OverLongAcrossWindow", overLongLineAcrossWindow(),
     withShortLines({{chars(256), 302}, {"end", 5}})},
};

class ReadLines : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadLines, GivesRecordsAndByteLengths) {
    TempDir dir;
    dir.create("f.txt", GetParam().bytes);
    // The smallest window moves over every line; the usual one holds most files whole.
    for (const std::size_t window : {std::size_t{258}, std::size_t{256 * 1024}}) {
        // A fresh FileUnderTest per window, so no read position or error code carries over; 258 is
        // a full 256-character record plus CR LF.
        FileUnderTest f((dir / "f.txt").string(), systemCalls(), window);
        f.file.OPEN(0x22);
        ASSERT_EQ(f.error.ErrorCode, 0);
        // Straight after OPEN, BYTES reports the whole file's size; after each NEXT it reports
        // that line's byte count instead.
        EXPECT_EQ(f.file.BYTES(), static_cast<std::int64_t>(GetParam().bytes.size()));
        std::int32_t endCode = 0;
        const auto lines = f.readAll(endCode);
        // readAll stops at the first nonzero code, and 33 is the one that marks the end of the
        // data, so any other value means a read failed.
        EXPECT_EQ(endCode, 33);
        ASSERT_EQ(lines.size(), GetParam().lines.size()) << "window " << window;
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i], GetParam().lines[i])
                << "window " << window << ", line " << i + 1 << framed(lines[i].text);
        f.file.NEXT();
        EXPECT_EQ(f.error.ErrorCode, 33) << "a failed NEXT needs SET again";
        f.file.CLOSE();
        EXPECT_EQ(f.error.ErrorCode, 0);
    }
}

// The held bytes shown are the file's from the next line on, and skipping every other line
// that they hold whole leaves NEXT reading the lines and BYTES giving the lengths that NEXT alone
// gives.
TEST_P(ReadLines, PeekedBytesAreTheFilesAndSkippedLinesReadAsNextReadsThem) {
    TempDir dir;
    const std::string& bytes = GetParam().bytes;
    const std::vector<ReadLine>& expected = GetParam().lines;
    dir.create("f.txt", bytes);
    for (const std::size_t window : {std::size_t{258}, std::size_t{256 * 1024}}) {
        FileUnderTest f((dir / "f.txt").string(), systemCalls(), window);
        f.file.OPEN(0x22);
        // Unlike readAll, this loop calls SET itself and then interleaves peeks, skips and NEXTs.
        f.file.SET();
        std::size_t offset = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::string_view held;
            bool isLast = false;
            // The expected byte count is both the amount skipped and the amount `offset` advances,
            // so each peek is compared from exactly the start of line i.
            const auto lineBytes = static_cast<std::size_t>(expected[i].bytes);
            const bool peeked = f.file.peekHeldLines(held, isLast);
            if (peeked) {
                // The held view must match the file from `offset` on; with the 258-byte window it
                // may cover only part of the rest, and `isLast` is true only when it reaches the
                // file's end.
                ASSERT_EQ(held, std::string_view(bytes).substr(offset, held.size()));
                EXPECT_EQ(isLast, offset + held.size() == bytes.size());
            }
            // Only odd-indexed lines are skipped, and only when the whole line with its terminator
            // is held, so skipped lines sit between lines read by NEXT.
            if (peeked && i % 2 == 1 && held.size() >= lineBytes) {
                f.file.skipPeekedLines(lineBytes, lineBytes);
                EXPECT_EQ(f.error.ErrorCode, 0);
            } else {
                f.file.NEXT();
                ASSERT_EQ(f.error.ErrorCode, 0) << "window " << window << ", line " << i + 1;
                EXPECT_EQ(f.file.ASC.REGEL.clipped(), expected[i].text);
            }
            // Checked on both paths: after a skip, BYTES must give the same length NEXT would
            // have.
            EXPECT_EQ(f.file.BYTES(), expected[i].bytes) << "window " << window;
            offset += lineBytes;
        }
        f.file.NEXT();
        // NEXT must still end with 33 after the last line, even when some earlier lines were
        // skipped rather than read.
        EXPECT_EQ(f.error.ErrorCode, 33);
        f.file.CLOSE();
    }
}

INSTANTIATE_TEST_SUITE_P(TextFile, ReadLines, testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `cutByTabs` and `tooLong` are the flags expected after the first NEXT, `followsEndMark` the flag
// expected after the second NEXT posts 33.
struct FlagCase {
    const char* name;
    std::string bytes;
    bool cutByTabs;
    bool tooLong;
    bool followsEndMark; // after the NEXT that fails
};

// Worked: 40 tabs expand to 40 * 8 = 320 columns, past 256, so the line is cut; 31 tabs give 248
// columns plus "x" = 249, which fits. 257 characters before Ctrl-Z is too long, 256 is not.
const std::vector<FlagCase> flagCases = {
    {"FortyTabsCut", chars(40, '\t') + "x\r\n", true, false, false},
    {"Over256Bytes", chars(300) + "\r\n", false, true, false},
    {"Over256EndingInCtrlZ", chars(257) + "\x1a", false, true, false},
    {"Exactly256EndingInCtrlZ", chars(256) + "\x1a", false, false, false},
    {"TabsThatFit", chars(31, '\t') + "x\r\n", false, false, false},
    {"DataAfterCtrlZ", "ab\r\n\x1atail", false, false, true},
    {"LoneCtrlZAtEnd", "ab\r\n\x1a", false, false, false},
};

class ReadFlags : public testing::TestWithParam<FlagCase> {};

TEST_P(ReadFlags, TellWhatARewriteWouldLose) {
    TempDir dir;
    dir.create("f.txt", GetParam().bytes);
    FileUnderTest f((dir / "f.txt").string());
    f.file.OPEN(0x22);
    f.file.SET();
    // Only the first line is read before the flags are checked, so they describe that line.
    f.file.NEXT();
    ASSERT_EQ(f.error.ErrorCode, 0);
    EXPECT_EQ(f.file.lineCutByTabs(), GetParam().cutByTabs);
    EXPECT_EQ(f.file.lineTooLong(), GetParam().tooLong);
    // This NEXT reaches the end of the data, after which dataFollowsEndMark tells whether bytes
    // followed the Ctrl-Z.
    f.file.NEXT();
    EXPECT_EQ(f.error.ErrorCode, 33);
    EXPECT_EQ(f.file.dataFollowsEndMark(), GetParam().followsEndMark);
}

INSTANTIATE_TEST_SUITE_P(TextFile, ReadFlags, testing::ValuesIn(flagCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    std::string former;
    std::vector<std::string> records;
    std::string written;
};

// Each record is written with trailing spaces removed and CR LF appended, tabs unchanged; no
// records leaves an empty file, and a 256-character record is written whole.
const std::vector<WriteCase> writeCases = {
    {"EmptyAndAddThree", "old\r\n", {"a", "", "b  "}, "a\r\n\r\nb\r\n"},
    {"TrailingSpacesDropped", "old\r\n", {"x   "}, "x\r\n"},
    {"TrailingTabKept", "old\r\n", {"x\t"}, "x\t\r\n"},
    {"NoRecords", "old\r\n", {}, ""},
    {"Full256", "old\r\n", {chars(256)}, chars(256) + "\r\n"},
};

class WriteLines : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteLines, GiveExactBytes) {
    TempDir dir;
    dir.create("f.txt", GetParam().former);
    FileUnderTest f((dir / "f.txt").string());
    f.file.OPEN(0x22);
    // readBack comes after the CLOSE inside rewrite, which is when the file on disk changes.
    EXPECT_EQ(f.rewrite(GetParam().records), 0);
    EXPECT_EQ(dir.readBack("f.txt"), GetParam().written) << framed(dir.readBack("f.txt"));
}

INSTANTIATE_TEST_SUITE_P(TextFile, WriteLines, testing::ValuesIn(writeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RoundTripCase {
    const char* name;
    std::string former;
    std::string written;
};

// Read then write back: tabs come back as spaces, a record holding lone LFs gains CR LF, a missing
// final terminator is added, and bytes after an end-marking Ctrl-Z survive while a bare trailing
// Ctrl-Z does not.
const std::vector<RoundTripCase> roundTripCases = {
    {"TabsBecomeSpaces", "ab\tc\r\n", "ab      c\r\n"},
    {"LoneLfGetsCrLf", "a\nb\n", "a\nb\n\r\n"},
    {"CtrlZTailKept", "ab\r\n\x1atail\r\nmore", "ab\r\n\x1atail\r\nmore"},
    {"LoneCtrlZDropped", "abc\r\n\x1a", "abc\r\n"},
    {"NoFinalTerminator", "abc\r\ndef", "abc\r\ndef\r\n"},
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ReadThenWrittenBack) {
    TempDir dir;
    dir.create("f.txt", GetParam().former);
    FileUnderTest f((dir / "f.txt").string());
    f.file.OPEN(0x22);
    std::int32_t endCode = 0;
    std::vector<std::string> records;
    for (const auto& line : f.readAll(endCode))
        records.push_back(line.text);
    EXPECT_EQ(f.rewrite(records), 0);
    EXPECT_EQ(dir.readBack("f.txt"), GetParam().written) << framed(dir.readBack("f.txt"));
}

INSTANTIATE_TEST_SUITE_P(TextFile, RoundTrip, testing::ValuesIn(roundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of 2 GiB and more as the layer sees it: "head", zero bytes, then CR LF "tail" CR LF.
// The zero bytes are a hole, as in a sparse file, unless `holes` says otherwise.
class HugeFileCalls : public PosixSystemCalls {
public:
    // Worked: tailAt is 2^31 + 100 = 2147483748; the tail's CR LF sits at tailAt - 2, so "tail"
    // starts at tailAt, and size = tailAt - 2 + 8 = 2147483754 ends right after the last LF.
    static constexpr std::int64_t tailAt = (std::int64_t{1} << 31) + 100;
    static constexpr std::string_view head = "head";
    static constexpr std::string_view tail = "\r\ntail\r\n";
    static constexpr std::int64_t size = tailAt - 2 + 8;

    // Real fstat of the small file, then only st_size is replaced.
    int fstat(int fd, struct stat* info) override {
        const int result = PosixSystemCalls::fstat(fd, info);
        info->st_size = size;
        return result;
    }
    // Ignores the descriptor and builds the bytes: zeros, with `head` at 0 and `tail` at tailAt -
    // 2 laid over them; reads are clamped to `size`, and a read at or past the end returns 0.
    ssize_t pread(int, void* buffer, std::size_t count, off_t offset) override {
        const std::int64_t end = std::min<std::int64_t>(offset + count, size);
        if (offset >= end)
            return 0;
        char* out = static_cast<char*>(buffer);
        std::fill(out, out + (end - offset), '\0');
        copyPart(out, offset, end, 0, head);
        copyPart(out, offset, end, tailAt - 2, tail);
        return end - offset;
    }
    enum class Holes { Sparse, Written, Unknown };
    Holes holes = Holes::Sparse;

    // Past the end fails with ENXIO, and Unknown fails with EIO anywhere inside the file; Sparse
    // jumps from any offset in [4, tailAt - 2) to tailAt - 2, while Written returns the offset
    // itself.
    off_t seekData(int, off_t offset) override {
        if (offset >= size || holes == Holes::Unknown) {
            errno = offset >= size ? ENXIO : EIO;
            return -1;
        }
        const bool inHole =
            holes == Holes::Sparse && offset >= std::int64_t{head.size()} && offset < tailAt - 2;
        return inHole ? tailAt - 2 : offset;
    }

private:
    // Copies the overlap of the read range [from, to) with part's range [at, at + size) into
    // `out`, indexed from `from`; an empty overlap copies nothing.
    static void copyPart(char* out, std::int64_t from, std::int64_t to, std::int64_t at,
                         std::string_view part) {
        for (std::int64_t i = std::max(from, at);
             i < std::min<std::int64_t>(to, at + static_cast<std::int64_t>(part.size())); ++i)
            out[i - from] = part[static_cast<std::size_t>(i - at)];
    }
};

// The hole stepped over unread, or read through where there is none or the system cannot
// tell: the same lines either way.
TEST(TextFile, OffsetsBeyond2GiB) {
    using Holes = HugeFileCalls::Holes;
    for (const Holes holes : {Holes::Sparse, Holes::Written, Holes::Unknown}) {
        TempDir dir;
        dir.create("big.txt", "head");
        // The real file holds only "head"; every other byte comes from the overridden calls.
        HugeFileCalls system;
        system.holes = holes;
        FileUnderTest f((dir / "big.txt").string(), system);
        f.file.OPEN(0x22);
        EXPECT_EQ(f.file.BYTES(), HugeFileCalls::size);
        std::int32_t endCode = 0;
        const auto lines = f.readAll(endCode);
        ASSERT_EQ(lines.size(), 2u) << "holes: " << static_cast<int>(holes);
        EXPECT_EQ(lines[0].bytes, HugeFileCalls::tailAt);
        // "head" then zeros up to the 256-character limit: 4 + 252 = 256.
        EXPECT_EQ(lines[0].text, "head" + std::string(252, '\0'));
        EXPECT_EQ(lines[1], (ReadLine{"tail", 6}));
    }
}

TEST(TextFile, AddWithoutEmptyAppends) {
    TempDir dir;
    dir.create("f.txt", "old\r\n");
    FileUnderTest f((dir / "f.txt").string());
    f.file.OPEN(0x22);
    f.file.ASC.REGEL = "new";
    f.file.ADD();
    EXPECT_EQ(f.error.ErrorCode, 0);
    // After ADD, BYTES gives the added line's length: "new" plus CR LF = 5.
    EXPECT_EQ(f.file.BYTES(), 5);
    f.file.CLOSE();
    EXPECT_EQ(dir.readBack("f.txt"), "old\r\nnew\r\n");
}

TEST(TextFile, EmptySetsTheSizeToZero) {
    TempDir dir;
    dir.create("f.txt", "old\r\n");
    FileUnderTest f((dir / "f.txt").string());
    f.file.OPEN(0x22);
    f.file.EMPTY();
    EXPECT_EQ(f.file.BYTES(), 0);
    f.file.SET();
    f.file.NEXT();
    EXPECT_EQ(f.error.ErrorCode, 33);
    EXPECT_EQ(dir.readBack("f.txt"), "old\r\n") << "nothing changes on disk before CLOSE";
}

} // namespace
} // namespace fr::test
