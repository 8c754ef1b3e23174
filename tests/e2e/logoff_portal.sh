#!/usr/bin/env bash
# The real fr on a private session bus: without a portal, and without any bus, its window opens
# alone and it ends as always; with a stand-in for the desktop portal it holds a logout
# inhibitor for its window from the start, and releases it when the window closes.
# Usage: logoff_portal.sh <fr> <probe> <folder for pictures> <portal stand-in>
source "$(dirname "$0")/lib.sh"
fr=$1 standin=$4
WORK=$(mktemp -d)
trap cleanup_fr EXIT
cd "$WORK"

opens_alone() {
    start_fr "$@"
    ! box_shown || fail "a window besides the main window appeared: $*"
    press Escape
    expect_exit_code 0
}
opens_alone "$fr"
opens_alone env -u DBUS_SESSION_BUS_ADDRESS "$fr"

start_portal "$standin" "$WORK/portal.log"

start_fr "$fr"
inhibited() { grep -q '^Inhibit ' "$WORK/portal.log"; }
poll inhibited || fail "no logout inhibitor was asked for"
request=$(sed -n 's/^Inhibit .* request=//p' "$WORK/portal.log")
press Escape
expect_exit_code 0
expect_file "$WORK/portal.log" "ready\nInhibit window=x11:%x flags=1 reason=Application still \
active. request=%s\nClose %s\n" "$MAIN" "$request" "$request"
