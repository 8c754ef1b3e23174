#!/usr/bin/env bash
# The real fr on X11, pasting X11's primary selection with the middle button: a word of 20
# letters selected in the search entry and pasted into the empty mask entry, which keeps its
# first 13 letters and beeps once for the rest. The entries are found on the accessibility bus.
# Run inside dbus-run-session and xvfb-run. Usage: middle_click.sh <fr>
source "$(dirname "$0")/lib.sh"
fr=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap cleanup_fr EXIT
cd "$WORK"

atspi() {
    /usr/bin/python3 "$here/atspi.py" "$@"
}
# Moves the pointer to the middle of the control named $1 and clicks the button $2 ($3 times).
click() {
    local x y
    read -r x y < <(atspi where "$FR_PID" "$1")
    xdotool mousemove "$x" "$y" click --repeat "${3:-1}" --delay 50 "$2"
}

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
# The beep says which way it went (plain-environment.sh plays it on ALSA's null device).
export QT_LOGGING_RULES="fr.beep.debug=true"
log=$WORK/fr.log
run_fr() {
    exec "$fr" 2> "$log"
}
start_fr run_fr

click "Search for:" 1
type_text ABCDEFGHIJKLMNOPQRST
# A double click selects the word, which makes it the primary selection.
click "Search for:" 1 2
click "File (-mask):" 2
pasted() {
    [[ $(atspi text "$FR_PID" "File (-mask):") == ABCDEFGHIJKLM ]]
}
poll pasted || fail "the mask entry holds '$(atspi text "$FR_PID" "File (-mask):")'"
beeps=$(grep -c '^fr.beep: ' "$log" || true)
[[ $beeps == 1 ]] || fail "$beeps beeps, expected one for the letters left out"

press Escape
expect_exit_code 0
