#!/usr/bin/env bash
# The real fr as a client of the X session manager xsm: a shutdown that allows any interaction
# brings up the warning box once, with its texts and the program's name as caption; its OK
# cancels the shutdown, and fr goes on with its window open. A shutdown that allows none ends
# fr without a box. Connected to a session manager, fr asks the desktop portal (a stand-in on
# the private session bus) for nothing.
# Usage: logoff_xsm.sh <fr> <probe> <folder for pictures> <portal stand-in>
source "$(dirname "$0")/lib.sh"
fr=$1 probe=$2 out=$3 standin=$4
WORK=$(mktemp -d)
trap cleanup_fr EXIT
mkdir "$WORK/home" "$WORK/files"

reference_box "$probe" --logoff-warning "$out/expected-logoff-box.png"

# xsm keeps its sessions and its clients' ICE authority in the home folder, and starts the
# commands of .xsmstartup there; the one command tells the test where xsm listens.
export HOME=$WORK/home
printf '#!/bin/sh\necho "$SESSION_MANAGER" > %s/session-manager\n' "$WORK" > "$HOME/announce"
chmod +x "$HOME/announce"
echo "$HOME/announce" > "$HOME/.xsmstartup"
stdbuf -oL xsm -verbose > "$WORK/xsm.log" 2>&1 &
HELPER_PIDS+=($!)
announced() { [[ -s $WORK/session-manager ]]; }
poll announced || fail "xsm did not start its session"
export SESSION_MANAGER
SESSION_MANAGER=$(cat "$WORK/session-manager")

start_portal "$standin" "$WORK/portal.log"
cd "$WORK/files"
start_fr "$fr"

# xsm's windows are Athena widgets without names: they are told apart by their order in the
# form that fills each top-level window. Prints the centre of widget $2 (from 0) of the
# top-level window $1.
widget_centre() {
    local form
    form=$(xwininfo -children -id "$1" | awk '/^ +0x/ { print $1; exit }')
    xwininfo -children -id "$form" | awk -v n="$2" '/^ +0x/ && i++ == n {
        split($(NF - 1), size, "[x+]"); split($NF, at, "+")
        print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2) }'
}
# True when xsm shows a top-level window named like $1, which goes to SHELL_WINDOW.
SHELL_WINDOW=
xsm_window() {
    SHELL_WINDOW=$(xdotool search --onlyvisible --name "$1" | head -n 1)
    [[ -n $SHELL_WINDOW ]]
}
click_widget() {
    poll xsm_window "$1" || fail "xsm did not show its window $1"
    # shellcheck disable=SC2046 # the two coordinates
    xdotool mousemove $(widget_centre "$SHELL_WINDOW" "$2") click 1
}
# The shutdown button's menu is the one window of xsm without a name; MENU is where it shows.
MENU=
menu_shown() {
    local window
    for window in $(xwininfo -root -children | awk '/\(has no name\): \(\)/ { print $1 }'); do
        MENU=$(xwininfo -id "$window" | awk '/IsViewable/ { shown = 1 }
            /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /Width/ { w = $NF } /Height/ { h = $NF }
            END { if (shown) print x + int(w / 2), y + int(h / 4) }')
        [[ -n $MENU ]] && return 0
    done
    return 1
}

# xsm's Shutdown, "With Checkpoint" (the first of the menu's two entries), a session name, an
# Interact Style, and the dialog's Shutdown button. The style is set by clicking widget $1 and
# then widget $2, whatever was set before.
NONE=7 ANY=9
shut_down() {
    poll xsm_window '^xsm: ' || fail "xsm did not show its main window"
    # shellcheck disable=SC2046 # the two coordinates
    xdotool mousemove $(widget_centre "$SHELL_WINDOW" 3) mousedown 1
    poll menu_shown || fail "the menu of xsm's Shutdown button did not appear"
    # shellcheck disable=SC2086 # the two coordinates
    xdotool mousemove $MENU mouseup 1
    poll xsm_window '^Shutdown$' || fail "xsm did not ask how to shut down"
    focus "$SHELL_WINDOW"
    click_widget '^Shutdown$' 1
    type_text frtest
    click_widget '^Shutdown$' "$1"
    click_widget '^Shutdown$' "$2"
    click_widget '^Shutdown$' 10
}

# What xsm and fr said to each other from the last shutdown on, without the client's id and
# the session properties that fr keeps up to date.
exchange() {
    grep -E '(sent|received) ' "$WORK/xsm.log" | grep -v PROPERTIES |
        sed 's/^Client Id = [^,]*, //' |
        awk '/^sent SAVE YOURSELF \[/ { last = "" } { last = last $0 "\n" } END { printf "%s", last }'
}
exchange_is() { [[ $(exchange) == "$1" ]]; }
expect_exchange() {
    poll exchange_is "$1" || fail "unexpected exchange with xsm:
$(exchange)"
}

shut_down "$NONE" "$ANY"
wait_for_box
[[ $(xdotool getwindowname "$BOX") == fr ]] ||
    fail "the warning box's caption is '$(xdotool getwindowname "$BOX")', not fr"
expect_looks_like "$BOX" "$out/expected-logoff-box.png" "$out/logoff-box.png" "warning box"
close_box_with Return
# xsm answers a client's failed save with a window that lists it.
poll xsm_window '^Save Failure$' || fail "xsm did not end the cancelled shutdown: $(exchange)"
expect_exchange "\
sent SAVE YOURSELF [Save Type = Both, Shutdown = True, Interact Style = Any, Fast = False]
received INTERACT REQUEST [Dialog Type = Normal]
sent INTERACT
received INTERACT DONE [Cancel Shutdown = True]
sent SHUTDOWN CANCELLED
received SAVE YOURSELF DONE [Success = False]"
kill -0 "$FR_PID" || fail "fr ended with the cancelled shutdown"
[[ $(visible_windows_of "$FR_PID") == "$MAIN" ]] ||
    fail "fr shows other windows than its main window: $(visible_windows_of "$FR_PID")"
click_widget '^Save Failure$' 2

shut_down "$ANY" "$NONE"
expect_exit_code 0
expect_exchange "\
sent SAVE YOURSELF [Save Type = Both, Shutdown = True, Interact Style = None, Fast = False]
received SAVE YOURSELF DONE [Success = True]
sent DIE
received CONNECTION CLOSED"
expect_file "$WORK/portal.log" 'ready\n'
