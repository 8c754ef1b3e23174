// The block scan against a model of the line rules that stores every line in its record and
// counts the key there naively, and against reading every line with NEXT: over generated
// files full of tabs, Ctrl-Zs, lone CRs and LFs, lines of 255 to 258 bytes and keys cut by
// the edges of small read windows, with both vector paths.
#include "engine/run/BlockScan.h"

#include "tests/run/SearchOnlyRun.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace fr {
namespace {

using Outcome = test::ScanOutcome;

// One line as the model reads it.
struct ModelLine {
    std::size_t start = 0;
    std::size_t taken = 0; // its terminator included
    std::string record;    // tabs expanded, not padded nor cut
    bool hasEndMark = false;
};

// The line that starts at `start`: up to the first CR LF, Ctrl-Z or the end of the data.
ModelLine modelLine(std::string_view bytes, std::size_t start) {
    ModelLine line{start, 0, "", false};
    std::size_t at = start;
    while (at < bytes.size()) {
        if (bytes[at] == '\x1A') {
            line.hasEndMark = true;
            line.taken = at + 1 - start;
            return line;
        }
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            line.taken = at + 2 - start;
            return line;
        }
        if (bytes[at] == '\t')
            line.record.append(8 - line.record.size() % 8, ' ');
        else
            line.record += bytes[at];
        ++at;
    }
    line.taken = at - start;
    return line;
}

std::int32_t naiveCount(std::string record, std::string_view key, const CaseTable* table) {
    record.resize(lineWidth, ' ');
    if (table)
        record = table->upperCased(record);
    std::int32_t count = 0;
    for (std::size_t at = 0; at + key.size() <= record.size();) {
        if (record.compare(at, key.size(), key) == 0) {
            ++count;
            at += key.size();
        } else {
            ++at;
        }
    }
    return count;
}

bool fits(const ModelLine& line) {
    return line.record.size() <= lineWidth;
}

Outcome modelOutcome(std::string_view bytes, std::string_view key, const CaseTable* table) {
    Outcome outcome;
    for (std::size_t at = 0; at < bytes.size() && bytes[at] != '\x1A';) {
        const ModelLine line = modelLine(bytes, at);
        ++outcome.lines;
        if (!fits(line)) {
            outcome.rejected = true;
            break;
        }
        outcome.matches += naiveCount(line.record, key, table);
        at += line.taken;
    }
    return outcome;
}

// Checks one count of a block against the model: the lines counted are the model's, and
// the line it stopped at is one that reading must take by itself.
void expectBlockCount(std::string_view bytes, bool isLast, std::string_view key,
                      const CaseTable* table, const BlockCount& count) {
    std::size_t at = 0;
    std::int32_t matches = 0;
    for (std::int32_t i = 0; i < count.lines; ++i) {
        const ModelLine line = modelLine(bytes, at);
        ASSERT_FALSE(line.hasEndMark || !fits(line)) << "line " << i + 1;
        ASSERT_TRUE(isLast ||
                    (bytes.substr(at, line.taken).ends_with("\r\n") && at + 258 <= bytes.size()))
            << "line " << i + 1 << " not ended within the block or starting too near its end";
        matches += naiveCount(line.record, key, table);
        at += line.taken;
        if (i + 1 == count.lines) {
            EXPECT_EQ(count.lastLineBytes, line.taken);
        }
    }
    EXPECT_EQ(count.taken, at);
    EXPECT_EQ(count.matches, matches);
    if (at == bytes.size())
        return;
    const ModelLine next = modelLine(bytes, at);
    const bool ended = bytes.substr(at, next.taken).ends_with("\r\n") || isLast;
    const bool startsEarly = isLast || at + 258 <= bytes.size();
    EXPECT_TRUE(next.hasEndMark || !fits(next) || !ended || !startsEarly)
        << "stopped before line " << count.lines + 1 << " at byte " << at;
}

// Generated file content: lines built from the key in several cases, parts of it, tabs,
// Ctrl-Zs, lone CRs and LFs, NUL and upper-half bytes, and lines of 255 to 258 bytes.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::string file(std::string_view key) {
        std::string bytes;
        const std::size_t lines = pick(40);
        for (std::size_t i = 0; i < lines; ++i)
            bytes += line(key);
        if (pick(3) == 0 && !bytes.empty())
            bytes.resize(bytes.size() - 1 - pick(2)); // no final line end, or a lone CR
        return bytes;
    }

private:
    std::size_t pick(std::size_t below) { return random_() % below; }

    std::string variant(std::string_view key) {
        std::string text(key);
        for (char& c : text) {
            if (pick(2) == 0 && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            else if (pick(2) == 0 && c == '\xC4')
                c = '\xE4';
        }
        if (pick(5) == 0 && text.size() > 1)
            text.resize(pick(text.size())); // a part of the key
        return text;
    }

    std::string piece(std::string_view key) {
        static const char* const pieces[] = {"\t",   " ",    "x", "abc", "\r", "\n", "\x1A", "",
                                             "\xE4", "\xC4", "E", "e",   "ee", "  ", "\t\t"};
        const std::size_t which = pick(30);
        if (which < 10)
            return variant(key);
        if (which < 25) {
            const std::size_t p = which - 10;
            if (p == 6 && pick(8) != 0) // Ctrl-Z: rarely, or few lines get read
                return "y";
            if (p == 7)
                return std::string(1, '\0');
            return pieces[p];
        }
        return std::string(1 + pick(12), static_cast<char>('a' + pick(26)));
    }

    std::string line(std::string_view key) {
        std::string text;
        const bool exact = pick(6) == 0;
        const std::size_t length = exact ? 255 + pick(4) : pick(5) == 0 ? pick(300) : pick(70);
        while (text.size() < length)
            text += piece(key);
        if (exact) {
            text.resize(length);
            if (pick(2) == 0)
                text.replace(length - key.size(), key.size(), key); // ending in its last column
            text.resize(length);
        }
        return text + "\r\n";
    }

    std::mt19937 random_;
};

struct KeyCase {
    const char* name;
    std::string search; // as typed
};

const KeyCase keyCases[] = {
    {"one", "e"},
    {"two", "Ee"},
    {"word", "needle"},
    {"with a space", "a b"},
    {"leading space", " x"},
    {"upper half", "\xE4x"},
    {"with a tab", "x\ty"},
    {"with a CR", "e\re"},
    {"ending in a CR", "e\r"},
    {"starting with an LF", "\ne"},
    {"sixty-four", std::string(60, 'e') + "abcE"},
};

using BlockScanTest = test::SearchOnlyRun;

TEST_F(BlockScanTest, BlocksCountAsTheModelOnBothVectorPaths) {
    std::vector<SimdLevel> levels{SimdLevel::Sse2};
    if (bestSimdLevel() == SimdLevel::Avx2)
        levels.push_back(SimdLevel::Avx2);
    Generator generate(7);
    for (const KeyCase& k : keyCases) {
        for (const bool ignoreCase : {false, true}) {
            const CaseTable* table = ignoreCase ? &config.caseTable : nullptr;
            const std::string key = table ? table->upperCased(k.search) : k.search;
            const KeyFinder finder(key, table);
            for (int n = 0; n < 16; ++n) {
                const std::string bytes = generate.file(key);
                for (const SimdLevel level : levels) {
                    const BlockScanner scanner(finder, level);
                    // Every cut of the bytes, as a read window might end.
                    for (std::size_t end = 0; end <= bytes.size(); end += 1 + end % 47) {
                        const std::string_view block = std::string_view(bytes).substr(0, end);
                        for (const bool isLast : {false, true}) {
                            if (isLast && end != bytes.size())
                                continue;
                            SCOPED_TRACE(std::string(k.name) +
                                         (ignoreCase ? ", case ignored" : "") + ", level " +
                                         std::to_string(static_cast<int>(level)) + ", file " +
                                         std::to_string(n) + ", " + std::to_string(end) + " bytes");
                            expectBlockCount(block, isLast, key, table,
                                             scanner.count(block, isLast));
                            if (HasFailure())
                                return;
                        }
                    }
                }
            }
        }
    }
}

// Short lines with nothing to look at are counted many to a chunk, but never one that starts
// fewer than 258 bytes before the end of a window that more data follows.
TEST_F(BlockScanTest, ShortLinesNearTheEndOfAWindowAreLeftToReading) {
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += std::string(static_cast<std::size_t>(i % 7), 'a') + "\r\n";
    const KeyFinder finder("NEEDLE", &config.caseTable);
    for (const SimdLevel level : {SimdLevel::Sse2, bestSimdLevel()}) {
        const BlockScanner scanner(finder, level);
        for (std::size_t end = 0; end <= bytes.size(); ++end) {
            SCOPED_TRACE(std::to_string(end) + " bytes");
            const std::string_view block = std::string_view(bytes).substr(0, end);
            expectBlockCount(block, false, "NEEDLE", &config.caseTable,
                             scanner.count(block, false));
            if (HasFailure())
                return;
        }
    }
}

// Long stretches of lines with nothing to look at are counted many chunks at a time; the
// lines among them that are too long, hold the key or a tab, or end near the end of the
// bytes must still be found where they are.
TEST_F(BlockScanTest, PlainStretchesCountAsTheModel) {
    std::mt19937 random(5);
    const auto pick = [&](std::size_t below) { return random() % below; };
    for (int n = 0; n < 24; ++n) {
        std::string bytes;
        while (bytes.size() < 6000) {
            const std::size_t length = pick(9) == 0 ? 240 + pick(30) : pick(120);
            std::string line(length, static_cast<char>('a' + pick(3)));
            if (length > 10 && pick(12) == 0)
                line.replace(pick(length - 6), 6, pick(2) == 0 ? "needle" : "\tneed");
            for (std::size_t tabs = pick(6) == 0 ? pick(40) : 0; tabs > 0 && length > 0; --tabs)
                line[pick(length)] = '\t';
            if (pick(20) == 0) // near the record's width only once its tabs are expanded
                line = std::string(pick(12), '\t') + std::string(190 + pick(30), 'b');
            if (pick(30) == 0) // past it, within one chunk
                line = std::string(30 + pick(11), '\t');
            bytes += line + (pick(40) == 0 ? "\n" : "\r\n");
        }
        const std::string key = config.caseTable.upperCased("needle");
        const KeyFinder finder(key, &config.caseTable);
        for (const SimdLevel level : {SimdLevel::Sse2, bestSimdLevel()}) {
            const BlockScanner scanner(finder, level);
            for (std::size_t end = bytes.size() / 2; end <= bytes.size(); end += 1 + end % 61) {
                for (const bool isLast : {false, true}) {
                    SCOPED_TRACE("file " + std::to_string(n) + ", " + std::to_string(end) +
                                 " bytes" + (isLast ? ", last" : ""));
                    const std::string_view block = std::string_view(bytes).substr(0, end);
                    expectBlockCount(block, isLast, key, &config.caseTable,
                                     scanner.count(block, isLast));
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// Filler text of `bytes` bytes: lines of words, the last one cut where the bytes end.
std::string filler(std::size_t bytes) {
    std::string text;
    for (std::size_t line = 0; text.size() < bytes; ++line)
        text += std::string(20 + line * 7 % 50, static_cast<char>('a' + line % 3)) + "\r\n";
    text.resize(bytes);
    return text;
}

// Bytes that put `piece` at byte `at` (its offset in a chunk of 64), in a stretch of plain
// lines long enough to be counted many chunks at a time.
struct PlacedCase {
    const char* name;
    std::size_t at;
    std::string piece;
};

const PlacedCase placedCases[] = {
    {"key at a chunk's start", 640, "a needle b"},
    {"key at a chunk's last byte, spanning two chunks", 639 - 2, "a needle b"},
    {"key ending on a chunk's last byte", 639 - 7, "\r\nneedle\r\n"},
    {"keys at both edges of a chunk", 640 - 3, "ne needle" + std::string(48, 'x') + "needle"},
    {"mixed case", 639 - 3, "\r\nNeEdLe neEDLE\r\n"},
    {"overlapping candidates", 700, "neneedleedle needleneedle"},
    {"CR at a chunk's last byte, LF in the next", 703, "\r\n"},
    {"lone CR and LF", 700, "a\rb\nc\r\r\n\n\r"},
    {"Ctrl-Z at a chunk's start", 640, "\x1A"},
    {"Ctrl-Z at a chunk's last byte", 703, "\x1A"},
    {"Ctrl-Z after a match", 700, "needle\r\nx\x1A"},
    {"tab at a chunk's last byte", 703, "\t"},
    {"tabs of a line that fits", 640, "\r\n" + std::string(32, '\t') + "\r\n"},
    {"tabs of a line one position too wide", 640, "\r\nx" + std::string(32, '\t') + "y\r\n"},
    {"tabs up to the record's width", 640,
     "\r\n" + std::string(8, '\t') + std::string(192, 'y') + "\r\n"},
    {"tabs one past the record's width", 640,
     "\r\n" + std::string(8, '\t') + std::string(193, 'y') + "\r\n"},
    {"tabs spread over a line near the width", 640,
     "\r\n" + std::string(60, 'y') + "\t" + std::string(60, 'y') + "\t" + std::string(60, 'y') +
         "\tneedle" + std::string(30, 'y') + "\r\n"},
    {"short lines full of tabs", 640,
     "\r\n" + std::string(20, '\t') + "\r\n" + std::string(20, '\t') + "\r\n" +
         std::string(20, '\t')},
    {"a line of many tabs between two others in one chunk", 640 - 12,
     "\r\n0123456789ab\r\nx" + std::string(32, '\t') + "y\r\n"},
    {"line of exactly 256 ending at a chunk's edge", 703 - 256, "\r\n" + std::string(256, 'z')},
    {"line of 257 ending at a chunk's edge", 703 - 257, "\r\n" + std::string(257, 'z')},
    {"line of 256 with a match", 640, "\r\n" + std::string(250, 'z') + "needle\r\n"},
    {"line of 257 with a match", 640, "\r\nneedle" + std::string(251, 'z') + "\r\n"},
    {"line of 272 with matches in two chunks", 640,
     "\r\nneedle" + std::string(70, 'z') + "needle" + std::string(190, 'z') + "\r\n"},
};

// Keys at the edges of chunks, line ends split between two, Ctrl-Zs, and tabs and line
// lengths at the record's width, within stretches that are counted many chunks at a time.
TEST_F(BlockScanTest, PiecesAtChunkEdgesCountAsTheModel) {
    for (const PlacedCase& c : placedCases) {
        for (const std::size_t shift : {std::size_t{0}, std::size_t{1}, std::size_t{64}}) {
            const std::string bytes = filler(c.at + shift) + c.piece + filler(1500);
            for (const bool ignoreCase : {false, true}) {
                const CaseTable* table = ignoreCase ? &config.caseTable : nullptr;
                const std::string key = ignoreCase ? "NEEDLE" : "needle";
                const KeyFinder finder(key, table);
                for (const SimdLevel level : {SimdLevel::Sse2, bestSimdLevel()}) {
                    const BlockScanner scanner(finder, level);
                    for (std::size_t end = 0; end <= bytes.size(); end += 1 + end % 37) {
                        for (const bool isLast : {false, true}) {
                            SCOPED_TRACE(std::string(c.name) + ", shifted " +
                                         std::to_string(shift) +
                                         (ignoreCase ? ", case ignored" : "") + ", level " +
                                         std::to_string(static_cast<int>(level)) + ", " +
                                         std::to_string(end) + " bytes" + (isLast ? ", last" : ""));
                            const std::string_view block = std::string_view(bytes).substr(0, end);
                            expectBlockCount(block, isLast, key, table,
                                             scanner.count(block, isLast));
                            if (HasFailure())
                                return;
                        }
                    }
                    SCOPED_TRACE(std::string(c.name) + ", all of it");
                    expectBlockCount(bytes, true, key, table, scanner.count(bytes, true));
                }
            }
        }
    }
}

TEST_F(BlockScanTest, RunCountsAsTheModelAndAsReadingEveryLine) {
    Generator generate(11);
    for (const KeyCase& k : keyCases) {
        for (const bool ignoreCase : {false, true}) {
            const CaseTable* table = ignoreCase ? &config.caseTable : nullptr;
            const std::string key = table ? table->upperCased(k.search) : k.search;
            for (int n = 0; n < 8; ++n) {
                const std::string bytes = n == 0 ? "" : generate.file(key);
                const Outcome expected = modelOutcome(bytes, key, table);
                for (const std::size_t windowBytes :
                     {std::size_t{258}, std::size_t{259}, std::size_t{300}, std::size_t{521},
                      std::size_t{4096}, std::size_t{256} * 1024}) {
                    SCOPED_TRACE(std::string(k.name) + (ignoreCase ? ", case ignored" : "") +
                                 ", file " + std::to_string(n) + ", window " +
                                 std::to_string(windowBytes));
                    std::string record;
                    EXPECT_EQ(run(bytes, k.search, ignoreCase, windowBytes, record), expected)
                        << record;
                    if (windowBytes == 258) {
                        EXPECT_EQ(test::storedPathOutcome("f.txt", key, table), expected);
                    }
                    EXPECT_EQ(state.FilesFound, expected.matches > 0 && !expected.rejected ? 1 : 0);
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// The matches of the lines before an over-long line are shown before its message, which
// shows that line's number; nothing is counted after it.
TEST_F(BlockScanTest, OverLongLineIsReportedAfterTheMatchesBeforeIt) {
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "a needle\r\n";
    bytes += std::string(257, 'x') + "\r\nneedle\r\n";
    for (const std::size_t windowBytes :
         {std::size_t{258}, std::size_t{1000}, std::size_t{256} * 1024}) {
        SCOPED_TRACE(windowBytes);
        std::string record;
        EXPECT_EQ(run(bytes, "needle", true, windowBytes, record), (Outcome{200, 201, true}));
        const auto message = record.find("ShowMessage");
        ASSERT_NE(message, std::string::npos);
        EXPECT_NE(record.rfind("Redisplay 13 [MatchesFound 200]\n", message), std::string::npos);
        EXPECT_EQ(record.find("Redisplay 13", message), std::string::npos);
        EXPECT_NE(record.find("[LineNo 201]", message), std::string::npos) << record;
    }
}

} // namespace
} // namespace fr
