#include "engine/system/SystemCalls.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fr::test {
namespace {

// What /proc/meminfo says, read the plain way: Dirty and Writeback in bytes.
std::int64_t unwrittenAsMeminfoSays() {
    std::ifstream in("/proc/meminfo");
    std::int64_t bytes = 0;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("Dirty:") || line.starts_with("Writeback:")) {
            std::istringstream fields(line.substr(line.find(':') + 1));
            std::int64_t kib = 0;
            fields >> kib;
            bytes += kib * 1024;
        }
    return bytes;
}

// The figure moves while other programs write, so it is read between two plain readings and
// must lie near them.
TEST(PosixSystemCalls, UnwrittenBytesAreTheSystemsDirtyAndWriteback) {
    std::int64_t bytes = -1;
    const std::int64_t before = unwrittenAsMeminfoSays();
    ASSERT_EQ(systemCalls().unwrittenBytes(bytes), 0);
    const std::int64_t after = unwrittenAsMeminfoSays();
    constexpr std::int64_t drift = std::int64_t{256} << 20;
    EXPECT_GE(bytes, 0);
    EXPECT_LE(bytes, std::max(before, after) + drift);
    EXPECT_GE(bytes, std::min(before, after) - drift);
    EXPECT_EQ(bytes % 1024, 0) << "the system counts in KiB";
}

} // namespace
} // namespace fr::test
