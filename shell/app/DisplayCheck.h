#pragma once

#include <optional>
#include <string>

namespace fr {

/// The environment that decides where Qt opens the window: QT_QPA_PLATFORM, DISPLAY and
/// WAYLAND_DISPLAY, each null when not set.
struct DisplayEnvironment {
    const char* platform = nullptr;
    const char* display = nullptr;
    const char* waylandDisplay = nullptr;

    static DisplayEnvironment current();
};

/// The line that says fr has no display, without its line end, where every platform that Qt
/// may choose needs one (none is named, or only xcb and wayland ones) and neither DISPLAY nor
/// WAYLAND_DISPLAY names one; empty where the window may open.
std::optional<std::string> missingDisplay(const DisplayEnvironment& environment);

/// The line that says fr could not connect to the display the environment names, without its
/// line end.
std::string unreachableDisplay(const DisplayEnvironment& environment);

} // namespace fr
