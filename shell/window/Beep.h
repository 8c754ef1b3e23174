#pragma once

struct ca_context;

namespace fr {

/// The simple beep: the desktop's "bell" event sound, played through libcanberra, where a
/// sound driver and the sound theme can play it; the toolkit's beep otherwise, which is all
/// there is on X11 without a sound server and nothing at all on most Wayland compositors.
/// Returns at once: the sound plays on while the program goes on.
class Beep {
public:
    enum class Path { EventSound, ToolkitBeep };

    Beep();
    ~Beep();
    Beep(const Beep&) = delete;
    Beep& operator=(const Beep&) = delete;

    /// Sounds the beep and says which way it went.
    Path sound();

private:
    ca_context* context_ = nullptr;
};

} // namespace fr
