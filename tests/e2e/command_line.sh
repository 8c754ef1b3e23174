#!/usr/bin/env bash
# The real fr's command line, in a session without a display: --help and -h print the usage,
# --version the version of the build, any other argument is refused with the usage on
# standard error; without a display, or with one that does not answer, fr says so in one line
# and ends with exit code 1 rather than Qt's abort.
# Usage: command_line.sh <fr> <version>
source "$(dirname "$0")/lib.sh"
fr=$1 version=$2
WORK=$(mktemp -d)
trap cleanup_fr EXIT
cd "$WORK"

# Runs fr with "$@" (variables, then arguments) where no display is set, keeping its exit code
# in rc and its output in out and err.
run_fr() {
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" > out 2> err || rc=$?
}

expect_run() {
    local what=$1 code=$2 expected_out=$3 expected_err=$4
    [[ $rc == "$code" ]] || fail "$what: exit code $rc, expected $code; error output: $(cat err)"
    [[ $(cat out) == "$expected_out" ]] || fail "$what: output '$(cat out)', expected '$expected_out'"
    [[ $(cat err) == "$expected_err" ]] || fail "$what: error output '$(cat err)', expected '$expected_err'"
}

run_fr "$fr" --help
usage=$(cat out)
[[ $usage == "Usage: fr"* && $usage == *"fr-folder FOLDER"* ]] || fail "--help printed: $usage"
expect_run --help 0 "$usage" ""
run_fr "$fr" -h
expect_run -h 0 "$usage" ""
run_fr "$fr" --version
expect_run --version 0 "fr $version" ""

expect_refused() {
    run_fr "$fr" "$@"
    expect_run "fr $*" 2 "" "$usage"
}
expect_refused --frobnicate
expect_refused notes
expect_refused ""
expect_refused --help --version
expect_refused -h notes

no_display="fr: no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set"
run_fr "$fr"
expect_run "no display" 1 "" "$no_display"
run_fr QT_QPA_PLATFORM="wayland;xcb" "$fr"
expect_run "no display for wayland;xcb" 1 "" "$no_display"

# A display that names no server: a number whose socket and lock are missing.
number=251
while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do
    number=$((number + 1))
done
run_fr DISPLAY=":$number" "$fr"
expect_run "display :$number" 1 "" "fr: cannot open the window: no connection to the display \
(DISPLAY :$number, WAYLAND_DISPLAY not set)"
mkdir -m 700 runtime
run_fr XDG_RUNTIME_DIR="$WORK/runtime" WAYLAND_DISPLAY=wayland-none QT_QPA_PLATFORM=wayland "$fr"
expect_run "Wayland display wayland-none" 1 "" "fr: cannot open the window: no connection to \
the display (DISPLAY not set, WAYLAND_DISPLAY wayland-none)"
echo "passed"
