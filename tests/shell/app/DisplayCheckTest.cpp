/*
 * Checks when missingDisplay reports that no display can be reached, and checks the one-line text
 * of unreachableDisplay. A display counts as missing when DISPLAY and WAYLAND_DISPLAY are both
 * null or empty, and no entry of QT_QPA_PLATFORM works without a display. Entries such as
 * offscreen or vnc anywhere in the list are enough, and options after a colon do not change the
 * entry's kind. An empty or unset platform behaves like one that needs a display.
 */
#include "shell/app/DisplayCheck.h"

#include <gtest/gtest.h>
#include <string>

using namespace fr;

namespace {

// The three variables as read from the environment, with nullptr for an unset one, and whether a
// message is expected.
struct DisplayCase {
    const char* name;
    const char* platform;
    const char* display;
    const char* waylandDisplay;
    bool missing;
};

class DisplayCheckTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCheckTest, FindsADisplayMissingWhereEveryPlatformNeedsOne) {
    const DisplayCase& row = GetParam();
    // The result holds the message to print when no display is reachable, and nothing otherwise.
    // The message is the same for every row that lacks one.
    const auto missing = missingDisplay({row.platform, row.display, row.waylandDisplay});
    EXPECT_EQ(missing.has_value(), row.missing);
    if (missing) {
        EXPECT_EQ(*missing,
                  "fr: no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Environments, DisplayCheckTest, testing::Values(
    //          name                    QT_QPA_PLATFORM      DISPLAY  WAYLAND_DISPLAY  missing
    DisplayCase{"Nothing",              nullptr,             nullptr, nullptr,     true},
    DisplayCase{"EmptyNames",           nullptr,             "",      "",          true},
    DisplayCase{"X11",                  nullptr,             ":0",    nullptr,     false},
    DisplayCase{"Wayland",              nullptr,             nullptr, "wayland-0", false},
    DisplayCase{"EmptyPlatform",        "",                  nullptr, nullptr,     true},
    DisplayCase{"XcbAlone",             "xcb",               nullptr, nullptr,     true},
    DisplayCase{"WaylandAlone",         "wayland",           nullptr, nullptr,     true},
    DisplayCase{"WaylandThenXcb",       "wayland-egl;xcb",   nullptr, nullptr,     true},
    DisplayCase{"XcbWithOptions",       "xcb:nograb",        nullptr, nullptr,     true},
    DisplayCase{"XcbWithDisplay",       "xcb",               ":1",    nullptr,     false},
    DisplayCase{"Offscreen",            "offscreen",         nullptr, nullptr,     false},
    DisplayCase{"WaylandThenOffscreen", "wayland;offscreen", nullptr, nullptr,     false},
    DisplayCase{"VncWithOptions",       "vnc:size=800x600",  nullptr, nullptr,     false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(UnreachableDisplay, NamesTheDisplaysInOneLine) {
    EXPECT_EQ(unreachableDisplay({nullptr, ":55", nullptr}),
              "fr: cannot open the window: no connection to the display (DISPLAY :55, "
              "WAYLAND_DISPLAY not set)");
    // An empty DISPLAY is reported as "not set", the same as a null one.
    EXPECT_EQ(unreachableDisplay({"wayland", "", "wayland-9"}),
              "fr: cannot open the window: no connection to the display (DISPLAY not set, "
              "WAYLAND_DISPLAY wayland-9)");
}

} // namespace
