#!/usr/bin/env bash
# The real fr read through the accessibility bus as a screen reader reads it, driven by key
# events: the roles and names of its controls, a refused mask (whose beep plays the desktop's
# event sound), a replacing run with its message box for a read-only file, the announcements of
# the number of files and of the run's end, and the counters after the run. On X11 (Xvfb), or on Wayland: a weston compositor
# that shows its output in the X server and takes its key events from there.
# Run inside dbus-run-session and xvfb-run. Usage: accessibility.sh <fr> x11|wayland
source "$(dirname "$0")/lib.sh"
fr=$(realpath "$1") platform=$2
here=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
WESTON_PID=
stop_weston() {
    local rc=$?
    if [[ -n $WESTON_PID ]]; then
        kill "$WESTON_PID" 2> /dev/null || true
    fi
    # What fr said, without the lines of the Wayland protocol.
    if [[ $rc != 0 && -s ${log:-} ]]; then
        echo "--- the end of fr's error output:" >&2
        grep -v '^\[' "$log" | tail -n 40 >&2
    fi
    # cleanup_fr ends the script with the exit code it finds in $?.
    set +e
    (exit "$rc")
    cleanup_fr
}
trap stop_weston EXIT
# The files to work on, in a folder of their own: the test's own files stay out of the mask.
mkdir "$WORK/folder"
cd "$WORK/folder"

atspi() {
    /usr/bin/python3 "$here/atspi.py" "$@"
}

# Compares what a command printed ($1) with the expected text ($2); shows both when they differ.
expect_text() {
    [[ $1 == "$2" ]] && return
    echo "--- expected:" >&2
    echo "$2" >&2
    echo "--- actual:" >&2
    echo "$1" >&2
    fail "$3"
}

printf 'foo one\r\nno match\r\nfoo foo\r\n' > A.TXT
printf 'nothing here\r\n' > B.TXT
printf 'Foo\tbar   \r\nlast' > C.TXT
printf 'foo\r\n' > Z.TXT
chmod a-w Z.TXT

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The beep says which way it went; ALSA's null device plays the event sound
# (plain-environment.sh).
export QT_LOGGING_RULES="fr.beep.debug=true"
log=$WORK/fr.log
run_fr() {
    exec "$fr" 2> "$log"
}

if [[ $platform == wayland ]]; then
    export XDG_RUNTIME_DIR=$WORK/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --no-config \
        --idle-time=0 --socket=wayland-fr > "$WORK/weston.log" 2>&1 &
    WESTON_PID=$!
    weston_window() { xdotool search --class weston 2>/dev/null | head -n 1; }
    poll test -S "$XDG_RUNTIME_DIR/wayland-fr" || fail "weston did not start"
    poll weston_window > /dev/null || fail "weston's window did not appear"
    focus "$(weston_window)"
    # The client's side of the protocol, from which the test reads the application id.
    WAYLAND_DISPLAY=wayland-fr QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client run_fr &
    FR_PID=$!
else
    export QT_QPA_PLATFORM=xcb
    start_fr run_fr
fi

expect_text "$(atspi tree "$FR_PID")" 'dialog "Find & Replace"
  label "File (-mask):"
  text "File (-mask):" labelled by "File (-mask):"
  label "Nr of files:"
  label "Nr of files: 0" labelled by "Nr of files:"
  label "Search for:"
  text "Search for:" labelled by "Search for:"
  label "Replace with:"
  text "Replace with:" labelled by "Replace with:"
  check box "NOT case sensitive" checked
  label "Matches found:"
  label "Files found:"
  label "Matches found: 0" labelled by "Matches found:"
  label "Files found: 0" labelled by "Files found:"
  label "File number"
  label "Progress"
  label "Line number"
  push button "Ok"
  push button "Cancel"
  notification ""' "the window as a screen reader sees it at start"

# Listening from here leaves the program time to learn of the listener before the run.
atspi listen "$FR_PID" > "$WORK/announcements" &
listener=$!
listening() { grep -qs ready "$WORK/announcements"; }
poll listening || fail "the listener did not start"
# Keys go to the window once its mask entry has the focus.
expect_text "$(atspi focused "$FR_PID")" 'text "File (-mask):" labelled by "File (-mask):"' \
    "the focus at start"

# A mask that selects nothing is refused with a beep.
type_text NONE.TXT
press Tab
beeped() { grep -q '^fr.beep: event sound$' "$log"; }
poll beeped || fail "the refused mask did not play the event sound: $(grep fr.beep "$log")"

# The refused mask is selected, so typing replaces it.
replace_by_keys '*.TXT' foo bar

if [[ $platform == x11 ]]; then
    wait_for_box
fi
open_text=$'An error occurred while opening: Z.TXT        \nError: (5) Access Denied'
expect_text "$(atspi alert "$FR_PID")" "alert \"Find & Replace\"
  image \"Error\"
  label \"$open_text\"
  push button \"OK\"" "the message box as a screen reader sees it"
if [[ $platform == x11 ]]; then
    close_box_with Return
else
    press Return
    atspi gone "$FR_PID" || fail "the message box did not close"
    # Weston's desktop shell gives the focus back to no window when a dialog closes; its
    # window switcher (Super+Tab) gives it to the main window, as a user would. The switcher
    # may still see the closing box, so the user tries again.
    switched_back() {
        press super+Tab
        atspi focused "$FR_PID" 2 > /dev/null 2>&1
    }
    poll switched_back || fail "the main window did not get the focus back"
fi
expect_text "$(atspi focused "$FR_PID")" 'text "File (-mask):" labelled by "File (-mask):"' \
    "the focus after the run"

wait "$listener" || fail "no announcement of the run's end"
expect_text "$(cat "$WORK/announcements")" 'ready
notification "Nr of files: 0"
notification "Nr of files: 4"
notification "Matches found: 4, Files found: 2"' "the announcements of the masks and the run"
expect_text "$(atspi tree "$FR_PID" | grep -E '^  label "(Nr of|Matches|Files found|File number|Progress|Line)')" \
    '  label "Nr of files:"
  label "Nr of files: 4" labelled by "Nr of files:"
  label "Matches found:"
  label "Files found:"
  label "Matches found: 4" labelled by "Matches found:"
  label "Files found: 2" labelled by "Files found:"
  label "File number"
  label "Progress"
  label "Line number"' "the counters after the run"
expect_file A.TXT 'bar one\r\nno match\r\nbar bar\r\n'
expect_file C.TXT 'bar     bar\r\nlast\r\n'
expect_file Z.TXT 'foo\r\n'

press Escape
expect_exit_code 0
if [[ $platform == wayland ]]; then
    grep -q 'xdg_toplevel@[0-9]*\.set_app_id("fr")' "$log" ||
        fail "the window's application id is not the desktop entry's name fr"
fi
