#!/usr/bin/env bash
# The real fr with a desktop's palette and font (set through qt6ct) and a scale factor, read
# back as pictures while a run shows its counts and progress: its blue and green texts reach
# 4.5:1 against the window, and a six-digit count of matches keeps clear of its prompt.
# Usage: palette_and_font.sh <fr> <folder for the pictures>
source "$(dirname "$0")/lib.sh"
fr=$1 out=$2
here=$(dirname "$0")
WORK=$(mktemp -d)
trap cleanup_fr EXIT
cd "$WORK"

# 600,000 matches of "a" in A.TXT; Z.TXT, read-only, stops the run with a message box, so
# that the window shows its counts and the progress text in green meanwhile.
line=$(printf 'a%.0s' {1..200})
for _ in {1..3000}; do printf '%s\r\n' "$line"; done > A.TXT
printf 'a\r\n' > Z.TXT
chmod a-w Z.TXT

# Writes qt6ct's settings: the colour scheme file ("" for the style's own palette) and the
# font.
configure() {
    local scheme=$1 font=$2
    mkdir -p "$WORK/config/qt6ct"
    {
        echo '[Appearance]'
        [[ -n $scheme ]] && echo "color_scheme_path=$scheme" && echo 'custom_palette=true'
        echo 'style=Fusion'
        echo '[Fonts]'
        echo "general=\"$font,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\""
    } > "$WORK/config/qt6ct/qt6ct.conf"
}

# True once a picture of the window shows the run's blue and green texts; keeps the
# measurements in $1.txt.
progress_shown() {
    local rc=0
    capture "$MAIN" "$1" || return 1
    python3 "$here/measure_window.py" "$1" > "$1.txt" || rc=$?
    ((rc != 2))
}

# Starts fr, counts the matches of "a" and measures the window while the box is shown; the
# window's background must be $2, the palette's.
measure() {
    local name=$1 background=$2
    start_fr "$fr"
    type_text '*.TXT'
    press Tab
    type_text a
    press Return
    wait_for_box
    # The box leaves the window's texts in view.
    xdotool windowmove --sync "$BOX" 0 0
    poll progress_shown "$out/$name.png" || fail "$name: the run's texts were not shown"
    cat "$out/$name.png.txt"
    grep -q FAIL "$out/$name.png.txt" && fail "$name: see $out/$name.png"
    grep -qx "background $background" "$out/$name.png.txt" ||
        fail "$name: the palette was not applied (is qt6ct installed?)"
    close_box_with Return
    press Escape
    expect_exit_code 0
}

export XDG_CONFIG_HOME=$WORK/config QT_QPA_PLATFORMTHEME=qt6ct
configure /usr/share/qt6ct/colors/darker.conf "DejaVu Sans,9"
QT_SCALE_FACTOR=1 measure dark-palette "#222020"
configure "" "DejaVu Sans,12"
QT_SCALE_FACTOR=2 measure dejavu-12pt-scale-2 "#efefef"
