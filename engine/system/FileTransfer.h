#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace fr {

class SystemCalls;

/// Writes all `count` bytes at `offset`, repeating partial writes. 0 or an error code.
std::int32_t writeAll(SystemCalls& system, int fd, const char* bytes, std::size_t count,
                      std::int64_t offset);
/// Reads exactly `count` bytes from `offset`. 0 or an error code; a file that ends before
/// them fails with 90.
std::int32_t readAll(SystemCalls& system, int fd, char* bytes, std::size_t count,
                     std::int64_t offset);

/// Hands each piece of `count` bytes of `fd` from `offset` on, in order, to `take`, which
/// returns 0 or an error code that ends the reading. 0 or the first error code.
std::int32_t readPieces(SystemCalls& system, int fd, std::int64_t offset, std::int64_t count,
                        const std::function<std::int32_t(std::string_view)>& take);

/// Copies `count` bytes of `from` at `fromOffset` to `to` at `toOffset`; `seen`, when given,
/// is shown every piece copied. 0 or an error code.
std::int32_t copyBytes(SystemCalls& system, int from, std::int64_t fromOffset, int to,
                       std::int64_t toOffset, std::int64_t count,
                       const std::function<void(std::string_view)>& seen = {});

} // namespace fr
