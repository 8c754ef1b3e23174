#!/usr/bin/env bash
# The installed fr started by its folder launcher (as a file manager's action on a folder
# does), under Xvfb: it must work in the folder given, whatever folder it was started from,
# and show the window class that the desktop entry names.
# Usage: package-e2e-folder.sh <launcher> <window class>
source "$(dirname "$0")/../tests/e2e/lib.sh"
launcher=$1 wm_class=$2
WORK=$(mktemp -d)
trap cleanup_fr EXIT
folder="$WORK/a folder"
mkdir "$folder"
printf 'foo one\r\nfoo\r\n' > "$folder/A.TXT"
printf 'foo\r\n' > "$WORK/OUTSIDE.TXT"

cd "$WORK"
"$launcher" "$folder" &
FR_PID=$!
poll main_window_shown || fail "the window of $launcher did not appear"
focus "$MAIN"
[[ $(readlink "/proc/$FR_PID/cwd") == "$folder" ]] || fail "fr does not work in $folder"
class=$(xprop -id "$MAIN" WM_CLASS)
[[ $class == *", \"$wm_class\"" ]] || fail "window class is not $wm_class: $class"

replace_by_keys '*.TXT' foo bar
a_replaced() { cmp -s "$folder/A.TXT" <(printf 'bar one\r\nbar\r\n'); }
poll a_replaced || expect_file "$folder/A.TXT" 'bar one\r\nbar\r\n'
expect_file "$WORK/OUTSIDE.TXT" 'foo\r\n'
press Escape
expect_exit_code 0
