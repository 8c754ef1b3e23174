// Any bytes as a text file, read line by line through windows of three sizes: no crash, the
// same lines in every window, and the byte lengths add up to the data before the end mark.
// Counted a block at a time as a search-only run counts them, with a key taken from the
// data's first bytes, the lines give the matches that their records give, on both vector paths.
#include "engine/run/BlockScan.h"
#include "engine/run/LineScan.h"
#include "engine/state/ErrorState.h"
#include "engine/system/SystemCalls.h"
#include "engine/textfile/TextFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "text file: %s\n", what);
        std::abort();
    }
}

struct Reading {
    std::vector<std::string> records;
    std::vector<std::int64_t> bytes;
    std::vector<int> flags; // over-long, cut by tabs
    bool operator==(const Reading&) const = default;
};

char scratchName[] = "/tmp/fuzz-textfile-XXXXXX";

void removeScratchFile() {
    unlink(scratchName);
}

const std::string& fileName() {
    static const std::string name = [] {
        const int fd = mkstemp(scratchName);
        require(fd >= 0, "cannot make the scratch file");
        close(fd);
        std::atexit(removeScratchFile);
        return std::string(scratchName);
    }();
    return name;
}

Reading readAll(std::size_t window, std::size_t size) {
    const std::map<std::int32_t, std::string> none;
    fr::ErrorState error(none);
    fr::TextFile file(error, fileName(), fr::systemCalls(), window);
    file.OPEN(0x22);
    require(error.ErrorCode == 0, "OPEN failed");
    file.SET();
    Reading reading;
    std::int64_t total = 0;
    for (file.NEXT(); error.ErrorCode == 0; file.NEXT()) {
        require(file.ASC.REGEL.view().size() == 256, "record is not 256 characters");
        reading.records.emplace_back(file.ASC.REGEL.view());
        require(reading.records.back().find('\t') == std::string::npos, "tab in the record");
        reading.bytes.push_back(file.BYTES());
        reading.flags.push_back((file.lineTooLong() ? 2 : 0) | (file.lineCutByTabs() ? 1 : 0));
        require(reading.bytes.back() > 0, "a line of no bytes");
        total += reading.bytes.back();
    }
    require(error.ErrorCode == 33, "NEXT ended with a code other than 33");
    require(total <= static_cast<std::int64_t>(size), "lines longer than the data");
    file.CLOSE();
    require(error.ErrorCode == 0, "CLOSE failed");
    return reading;
}

struct Counted {
    std::int32_t lines = 0;
    std::int32_t matches = 0;
    bool operator==(const Counted&) const = default;
};

// The lines up to the first that does not fit, and their matches, from the records read.
Counted countRecords(const Reading& reading, const fr::LineScanner& scanner) {
    Counted counted;
    for (std::size_t i = 0; i < reading.records.size(); ++i) {
        ++counted.lines;
        if (reading.flags[i] != 0)
            break;
        fr::FixedText<256> record(reading.records[i]);
        counted.matches += scanner.scan(record).matches;
    }
    return counted;
}

// The same, counting held lines a block at a time and reading the others with NEXT.
Counted countBlocks(std::size_t window, const fr::LineScanner& scanner, fr::SimdLevel level) {
    const std::map<std::int32_t, std::string> none;
    fr::ErrorState error(none);
    fr::TextFile file(error, fileName(), fr::systemCalls(), window);
    file.OPEN(0x22);
    file.SET();
    const fr::BlockScanner blocks(scanner.finder(), level);
    Counted counted;
    for (;;) {
        std::string_view held;
        bool isLast = false;
        if (file.peekHeldLines(held, isLast)) {
            const fr::BlockCount block = blocks.count(held, isLast);
            require(block.taken <= held.size(), "a block took more than it held");
            if (block.lines > 0)
                file.skipPeekedLines(block.taken, block.lastLineBytes);
            counted.lines += block.lines;
            counted.matches += block.matches;
        }
        file.NEXT();
        if (error.ErrorCode != 0)
            break;
        ++counted.lines;
        if (file.lineTooLong() || file.lineCutByTabs())
            break;
        fr::FixedText<256> record = file.ASC.REGEL;
        counted.matches += scanner.scan(record).matches;
    }
    file.CLOSE();
    return counted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& name = fileName();
    FILE* out = std::fopen(name.c_str(), "wb");
    require(out != nullptr, "cannot write the scratch file");
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    const Reading usual = readAll(256 * 1024, size);
    require(readAll(258, size) == usual, "smallest window reads other lines");
    require(readAll(301, size) == usual, "odd window reads other lines");

    // A key of one to three bytes from the data, without trailing spaces, case ignored or not.
    const std::size_t keyBytes = size == 0 ? 0 : 1 + data[0] % 3;
    std::string key(reinterpret_cast<const char*>(data), std::min(size, keyBytes));
    key.erase(key.find_last_not_of(' ') + 1);
    static const fr::CaseTable table;
    const bool ignoreCase = size > 0 && data[0] % 2 == 0;
    if (ignoreCase)
        key = table.upperCased(key);
    const fr::LineScanner scanner(key, "", true, ignoreCase ? &table : nullptr);
    const Counted expected = countRecords(usual, scanner);
    for (const fr::SimdLevel level : {fr::SimdLevel::Sse2, fr::bestSimdLevel()})
        for (const std::size_t window : {std::size_t{258}, std::size_t{301}, std::size_t{4096}})
            require(countBlocks(window, scanner, level) == expected, "blocks count otherwise");

    std::int64_t total = 0;
    for (const auto bytes : usual.bytes)
        total += bytes;
    if (total < static_cast<std::int64_t>(size))
        require(data[total] == 26, "reading stopped before the data ended, not at a Ctrl-Z");
    return 0;
}
