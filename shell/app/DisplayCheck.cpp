/*
 * Decides from the environment whether Qt can have a display, and words the two failure lines:
 * missingDisplay is checked before the application starts, unreachableDisplay once Qt has failed
 * to connect.
 */
#include "shell/app/DisplayCheck.h"

#include <cstdlib>
#include <ranges>
#include <string_view>

namespace fr {

namespace {

bool named(const char* value) {
    return value != nullptr && *value != '\0';
}

// QT_QPA_PLATFORM is a list of platforms to try in turn, separated by ";", each with its
// options after a ":".
bool needsDisplay(std::string_view platforms) {
    // Example: "xcb;offscreen" yields "xcb" and then "offscreen"; the second is neither xcb nor
    // wayland, so no display is needed. Empty entries, as from a trailing ";", are skipped.
    for (const auto entry : platforms | std::views::split(';')) {
        const std::string_view platform(entry.begin(), entry.end());
        const std::string_view name = platform.substr(0, platform.find(':'));
        if (!name.empty() && !name.starts_with("xcb") && !name.starts_with("wayland")) {
            return false;
        }
    }
    return true;
}

std::string shown(const char* value) {
    return named(value) ? value : "not set";
}

} // namespace

DisplayEnvironment DisplayEnvironment::current() {
    return {std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")};
}

std::optional<std::string> missingDisplay(const DisplayEnvironment& environment) {
    // A platform variable that is set but empty counts as naming no platform, as if it were not
    // set.
    if (named(environment.display) || named(environment.waylandDisplay) ||
        (named(environment.platform) && !needsDisplay(environment.platform))) {
        return std::nullopt;
    }
    return "fr: no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set";
}

std::string unreachableDisplay(const DisplayEnvironment& environment) {
    return "fr: cannot open the window: no connection to the display (DISPLAY " +
           shown(environment.display) + ", WAYLAND_DISPLAY " + shown(environment.waylandDisplay) +
           ")";
}

} // namespace fr
