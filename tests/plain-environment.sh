# shellcheck shell=bash
# Sourced by the test runners, so that a test sees the same environment whatever desktop
# session it is started from.
# The session's desktop name, platform theme, style, scale and GTK modules would have Qt load
# the machine's theme plug-ins (GTK's among them) and change fr's look.
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION \
    GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION KDE_SESSION_VERSION QT_QPA_PLATFORMTHEME \
    QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
    QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI GTK_MODULES
# A beep's event sound plays on ALSA's null device, under the tests' own ALSA configuration:
# nothing reaches the speakers, and none of the machine's sound plug-ins is loaded.
ALSA_CONFIG_PATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/alsa-null.conf"
export ALSA_CONFIG_PATH CANBERRA_DRIVER=alsa CANBERRA_DEVICE=null
