#!/usr/bin/env bash
# The real fr heard through the real screen reader Orca, whose debug output says what it
# speaks: the number of files once a mask is accepted, a message box's text once, the mask
# entry's selection after a run as it is, and the counts at the run's end. No speech
# synthesizer is installed, so nothing is played. Orca and its accessibility bus live on the
# test's own session bus, with a home and preferences of their own.
# Run inside dbus-run-session and xvfb-run. Usage: screen_reader.sh <fr>
source "$(dirname "$0")/lib.sh"
fr=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

# Orca does not start while another Orca of the same user runs, on any display: that of
# another test ends soon, but the user's own screen reader is left alone and the test skipped.
other_orca() {
    pgrep -u "$(id -u)" -x orca > /dev/null
}
no_other_orca() {
    ! other_orca
}
if ! WAIT_SECONDS=20 poll no_other_orca; then
    echo "SKIP: another Orca of this user is running, and a second one would not start"
    exit 77
fi
WORK=$(mktemp -d)
ORCA_PID=
orca_log=$WORK/orca.log

# What Orca has said, one utterance a line.
spoken() {
    /usr/bin/python3 "$here/orca_speech.py" "$orca_log"
}

stop_orca() {
    local rc=$?
    if [[ -n $ORCA_PID ]]; then
        # Orca, the child of script, ends first, so that script collects it and no Orca of
        # this test is left for the next one to find.
        local orca_pid
        orca_pid=$(pgrep -P "$ORCA_PID" -x orca || true)
        if [[ -n $orca_pid ]]; then
            kill "$orca_pid" 2> /dev/null || true
        fi
        wait "$ORCA_PID" 2> /dev/null || true
    fi
    if [[ $rc != 0 ]]; then
        echo "--- Orca's output:" >&2
        tail -n 20 "$WORK/orca.out" >&2
        if [[ -s $orca_log ]]; then
            echo "--- the end of Orca's debug output:" >&2
            tail -n 5 "$orca_log" >&2
            echo "--- what Orca said:" >&2
            spoken >&2
        fi
    fi
    # cleanup_fr ends the script with the exit code it finds in $?.
    set +e
    (exit "$rc")
    cleanup_fr
}
# True when Orca has said the utterance $1.
said() {
    # grep reads all that is spoken: stopping early would fail the pipeline.
    [[ -s $orca_log ]] && spoken | grep -xF -- "$1" > /dev/null
}
# Waits until Orca has said the utterance $1.
expect_said() {
    poll said "$1" || fail "Orca did not say: $1"
}
# The number of utterances after the first one that is $1 that match the pattern $2.
count_after() {
    spoken | sed -n "/^$(sed 's/[.*[\^$/]/\\&/g' <<< "$1")\$/,\$p" | grep -c -- "$2" || true
}

trap stop_orca EXIT

mkdir "$WORK/folder" "$WORK/home" "$WORK/orca"
mkdir -m 700 "$WORK/runtime"
# A runtime folder of its own keeps Orca from the machine's speech and sound servers.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share \
    XDG_CACHE_HOME=$WORK/home/.cache XDG_RUNTIME_DIR=$WORK/runtime
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
# Orca writes its debug output line by line only to a terminal: script gives it one and keeps
# what it writes.
script --quiet --flush --command "exec orca --user-prefs $WORK/orca --disable braille \
    --debug-file /dev/stdout 2> $WORK/orca.out" "$orca_log" < /dev/null > /dev/null &
ORCA_PID=$!
expect_said "Screen reader on."

cd "$WORK/folder"
printf 'foo one\r\nno match\r\nfoo foo\r\n' > A.TXT
printf 'nothing here\r\n' > B.TXT
printf 'Foo\tbar   \r\nlast' > C.TXT
printf 'foo\r\n' > Z.TXT
chmod a-w Z.TXT

start_fr "$fr"
expect_said "File (-mask): text."

type_text '*.TXT'
press Tab
expect_said "notification Nr of files: 4."

type_text foo
press Tab
type_text bar
press Return
wait_for_box
expect_said "OK push button."
message="An error occurred while opening: Z.TXT / Error: (5) Access Denied."
said "$message" || fail "Orca did not say the message as it stands"
[[ $(count_after "alert Find & Replace." "An error occurred") == 1 ]] ||
    fail "Orca said the message more than once"

close_box_with Return
expect_said "notification Matches found: 4, Files found: 2."
expect_said "*.TXT selected."
# From Return on, the selection is heard once, whole, after the focus: not while the run
# disables the buttons, not before the focus, not cut short.
[[ $(count_after "return" "selected\.\?\$") == 1 ]] ||
    fail "Orca spoke of the selection more than once in the run"

press Escape
expect_exit_code 0
