#!/usr/bin/env bash
# The real fr ended by Alt+C while the mask entry holds a changed mask that selects nothing:
# the mask is accepted first, which beeps once, and then fr ends with exit code 0.
# Usage: cancel.sh <fr>
source "$(dirname "$0")/lib.sh"
fr=$1
WORK=$(mktemp -d)
log=$WORK/fr.log
show_log() {
    local rc=$?
    if [[ $rc != 0 && -s $log ]]; then
        echo "--- the end of fr's error output:" >&2
        tail -n 40 "$log" >&2
    fi
    # cleanup_fr ends the script with the exit code it finds in $?.
    set +e
    (exit "$rc")
    cleanup_fr
}
trap show_log EXIT
cd "$WORK"

printf 'foo\r\n' > A.TXT
# The beep says which way it went (plain-environment.sh plays it on ALSA's null device).
export QT_LOGGING_RULES="fr.beep.debug=true"
run_fr() {
    exec "$fr" 2> "$log"
}

start_fr run_fr
type_text NONE.DOC
press alt+c
expect_exit_code 0
beeps=$(grep -c '^fr.beep: ' "$log" || true)
[[ $beeps == 1 ]] || fail "$beeps beeps, expected the mask's one: $(cat "$log")"
