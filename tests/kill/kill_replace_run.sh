#!/usr/bin/env bash
# Kills a replacing run of the headless driver at random moments over a corpus in which half
# of the files have a second hard link (so they are rewritten in place under a journal).
# After each kill a search-only run, whose opens play back what the kill left, must leave
# every file with its former or its new content and every pair of links one file; a full
# replacing run after it must leave no journal or temporary file behind.
# Usage: kill_replace_run.sh <fr_bench_run> <fr_bench_corpus>
set -euo pipefail
run=$1 make_corpus=$2

FILES=200
BYTES=32768
KILLS=12
# Kills after the first few are skipped once this much time has gone: fsync makes a run
# slow on a busy disk, and sanitizer builds are slower still.
MIN_KILLS=3
BUDGET_SECONDS=10
SEARCH=needle
# Shorter than the word it replaces, so that an in-place rewrite cut short leaves a tail
# of the former content behind.
REPLACE=pin

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_STATE_HOME=$WORK/state
mkdir "$XDG_STATE_HOME"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# files/ is the folder the runs select; links/ beside it holds a second link to every other
# file and is never selected.
make_pristine() {
    local n=0 file
    "$make_corpus" text "$WORK/pristine/files" "$FILES" "$BYTES"
    mkdir "$WORK/pristine/links"
    for file in "$WORK"/pristine/files/*.txt; do
        if ((n++ % 2 == 0)); then
            ln "$file" "$WORK/pristine/links/"
        fi
    done
}

# A copy of the pristine corpus in $1, its hard links kept.
copy_pristine() {
    rm -rf "$1"
    cp -a "$WORK/pristine" "$1"
}

replace_in() {
    "$run" "$1/files" '*.txt' "$SEARCH" "$REPLACE" > /dev/null || fail "replacing run in $1"
}

search_in() {
    "$run" "$1/files" '*.txt' "$SEARCH" '' > /dev/null || fail "search-only run in $1"
}

checksums_of() {
    (cd "$1/files" && md5sum -- *.txt)
}

# How many files of $1 hold neither their former nor their new content (a missing file
# counts too).
count_torn() {
    checksums_of "$1" | awk -v former="$WORK/former.md5" -v new="$WORK/new.md5" '
        BEGIN {
            while ((getline line < former) > 0) { split(line, f, "  "); old[f[2]] = f[1] }
            while ((getline line < new) > 0) { split(line, f, "  "); rewritten[f[2]] = f[1] }
        }
        { seen[$2] = 1; if ($1 != old[$2] && $1 != rewritten[$2]) torn++ }
        END {
            for (name in old) if (!(name in seen)) torn++
            print torn + 0
        }'
}

# How many second links no longer name the same file as their first.
count_parted_links() {
    local parted=0 link
    for link in "$1"/links/*.txt; do
        [[ $link -ef $1/files/${link##*/} ]] || parted=$((parted + 1))
    done
    echo "$parted"
}

# Journals and temporary files anywhere in $1 or in the state folder.
count_leftovers() {
    find "$1" "$XDG_STATE_HOME" \( -name '.*.fr-*' -o -name '*.fr-journal' \) | wc -l
}

count_journals() {
    find "$1" "$XDG_STATE_HOME" -name '*.fr-journal' | wc -l
}

# Starts a replacing run on a fresh copy and kills it after $1 ms; sets `status` to its exit
# status (137 when the kill ended it).
kill_a_run() {
    copy_pristine "$WORK/work"
    "$run" "$WORK/work/files" '*.txt' "$SEARCH" "$REPLACE" > /dev/null &
    local pid=$!
    sleep "$(($1 / 1000)).$(printf '%03d' $(($1 % 1000)))"
    kill -KILL "$pid" 2> /dev/null || true
    status=0
    # Braced so that the shell's "Killed" notice goes with wait's stderr.
    { wait "$pid"; } 2> /dev/null || status=$?
    ((status == 0 || status == 137)) || fail "a run ended with status $status"
}

# Counts what the kill left, recovers with a search-only run, counts again, then completes
# the work with a full run; adds the counts to the totals and shows them.
recover_and_count() {
    local torn left journals_now torn_now journals_after parted_now leftovers_now
    torn=$(count_torn "$WORK/work")
    left=$(count_leftovers "$WORK/work")
    journals_now=$(count_journals "$WORK/work")
    search_in "$WORK/work"
    torn_now=$(count_torn "$WORK/work")
    journals_after=$(count_journals "$WORK/work")
    parted_now=$(count_parted_links "$WORK/work")
    replace_in "$WORK/work"
    leftovers_now=$(count_leftovers "$WORK/work")
    checksums_of "$WORK/work" | cmp -s - "$WORK/new.md5" ||
        fail "a full run after recovery did not give the new content"
    echo "  left: $journals_now journals, $((left - journals_now)) temporary files, $torn torn" \
        "files; after recovery: $torn_now torn, $journals_after journals, $parted_now links" \
        "parted; after a full run: $leftovers_now left over"
    torn_before=$((torn_before + torn))
    left_by_kills=$((left_by_kills + left))
    journals_left=$((journals_left + journals_now))
    torn_after=$((torn_after + torn_now))
    journals=$((journals + journals_after))
    parted=$((parted + parted_now))
    leftovers=$((leftovers + leftovers_now))
}

make_pristine
checksums_of "$WORK/pristine" > "$WORK/former.md5"
copy_pristine "$WORK/reference"
replace_in "$WORK/reference"
checksums_of "$WORK/reference" > "$WORK/new.md5"
changed=$(diff "$WORK/former.md5" "$WORK/new.md5" | grep -c '^>' || true)
((changed == FILES)) || fail "an uninterrupted run changed $changed of $FILES files"
# Timed on a copy made as each kill's is: the first run also pays for writing out the
# freshly made corpus.
copy_pristine "$WORK/work"
started=$(now_ms)
replace_in "$WORK/work"
run_ms=$(($(now_ms) - started))
echo "one uninterrupted run over $FILES files: $run_ms ms"

kills=0 hits=0 torn_before=0 torn_after=0 left_by_kills=0 journals_left=0 journals=0
parted=0 leftovers=0
budget_end=$((SECONDS + BUDGET_SECONDS))
while ((kills < KILLS && (kills < MIN_KILLS || SECONDS < budget_end))); do
    moment_ms=$((RANDOM * run_ms / 32768))
    kill_a_run "$moment_ms"
    kills=$((kills + 1))
    echo "kill $kills at $moment_ms ms: exit status $status"
    if ((status == 137)); then
        hits=$((hits + 1))
    elif ((moment_ms > 0)); then
        # Runs vary with the load on the disk; one that ended before its kill was quicker
        # than the run timed first, and the later kills aim at its length.
        run_ms=$moment_ms
    fi
    recover_and_count
done

echo "$kills kills ($hits during the run): files torn before recovery $torn_before, after" \
    "recovery $torn_after; journals or temporary files left by the kills $left_by_kills" \
    "($journals_left journals), journals after recovery $journals; links parted $parted;" \
    "left over after a full run $leftovers"
((torn_after == 0)) || fail "$torn_after files torn after recovery"
((journals == 0)) || fail "$journals journals not played back by the search-only run"
((parted == 0)) || fail "$parted links parted"
((leftovers == 0)) || fail "$leftovers journals or temporary files left after a full run"
echo PASS
