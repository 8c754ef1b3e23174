#!/usr/bin/env bash
# The real fr against the machine's own desktop portal (xdg-desktop-portal with its GTK
# back-end), on a private session bus that starts only the portal and its back-ends. Without
# a session manager the portal refuses a logout inhibitor: fr asks for one for its window,
# lives with the refusal, and ends as always. Skipped where no desktop portal is installed.
# Run inside xvfb-run and private_bus.sh. Usage: logoff_real_portal.sh <fr>
source "$(dirname "$0")/lib.sh"
fr=$1
WORK=$(mktemp -d)
trap cleanup_fr EXIT
cd "$WORK"

if ! dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListActivatableNames | grep -q '"org.freedesktop.portal.Desktop"'; then
    echo "SKIPPED: no desktop portal (xdg-desktop-portal) is installed here to test against"
    exit 77
fi
# The portal chooses its back-end by the desktop's name; the GTK one serves the inhibitor.
dbus-update-activation-environment XDG_CURRENT_DESKTOP=GNOME

dbus-monitor --session "type='method_call',interface='org.freedesktop.portal.Inhibit'" \
    "type='signal',interface='org.freedesktop.portal.Request'" > monitor.log 2>&1 &
HELPER_PIDS+=($!)
monitoring() { grep -q 'member=NameLost' monitor.log; }
poll monitoring || fail "dbus-monitor did not start: $(cat monitor.log)"

start_fr "$fr"
answered() { grep -q 'member=Response' monitor.log; }
poll answered || fail "the portal did not answer fr's request: $(cat monitor.log)"
asked=$(grep -A7 'member=Inhibit$' monitor.log)
[[ $asked == *"string \"x11:$(printf %x "$MAIN")\""*"uint32 1"*"string \"Application still active.\""* ]] ||
    fail "fr did not ask for a logout inhibitor for its window: $asked"
response=$(awk '/member=Response/ { getline; print $2; exit }' monitor.log)
[[ $response != 0 ]] || fail "the portal granted the inhibitor; this test expects its refusal"
echo "the portal refused the inhibitor with response $response"

main_window_shown || fail "fr's window is gone after the refusal"
focus "$MAIN"
press Escape
expect_exit_code 0
