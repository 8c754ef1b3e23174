/*
 * Maps entry names to keys and reads the number of a message key; keyOf tries the nine fixed names
 * before the message prefix.
 */
#include "shell/config/EnvironmentKeys.h"

#include "shell/config/AsciiCase.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace fr {
namespace {

constexpr std::string_view messagePrefix = "ZOQMSG";

constexpr std::array<std::pair<std::string_view, EnvironmentKey>, 9> fixedKeys{{
    {"ZOQCHARSET", EnvironmentKey::Charset},
    {"ZOQCOLSEQ", EnvironmentKey::CollatingOrder},
    {"ZOQCASE", EnvironmentKey::Case},
    {"ZOQDIGRAPH", EnvironmentKey::Digraph},
    {"ZOQBUTTON", EnvironmentKey::Button},
    {"ZOQMONTH", EnvironmentKey::Month},
    {"ZOQMON", EnvironmentKey::ShortMonth},
    {"ZOQAMPM", EnvironmentKey::AmPm},
    {"ZOQLFN", EnvironmentKey::LongFileNames},
}};

} // namespace

EnvironmentKey keyOf(std::string_view name) {
    for (const auto& [keyName, key] : fixedKeys)
        if (sameIgnoringCase(name, keyName))
            return key;
    // Unlike the fixed names, the prefix test is case-sensitive, and "ZOQMSG" with nothing after
    // it is also a message key.
    return name.starts_with(messagePrefix) ? EnvironmentKey::Message : EnvironmentKey::None;
}

std::optional<std::int32_t> messageNumber(std::string_view name) {
    // Example: "ZOQMSG42X" leaves "42X"; the digits stop at "X", giving 42, and a name with no
    // digits there gives 0.
    const std::string_view rest = name.substr(std::min(name.size(), messagePrefix.size()));
    const auto digitsEnd =
        std::ranges::find_if_not(rest, [](char c) { return c >= '0' && c <= '9'; });
    const std::string_view digits(rest.begin(), digitsEnd);
    if (digits.empty())
        return 0;
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A digit run beyond the int32 range, such as eleven nines, makes from_chars report out of
    // range.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

} // namespace fr
