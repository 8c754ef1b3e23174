#!/usr/bin/env bash
# Times the engine against ripgrep, grep, sed, perl, sd and the floor program in one run and
# prints medians and ratios; the replace part also times fr over a hard-linked copy of the
# corpus (rewritten in place under a journal). Every tool's output goes through a pipe. Data
# goes under $BENCH_DIR (default /tmp/fr-bench), never into the repository.
#
#   bench/run-bench.sh [BUILD_DIR]      BUILD_DIR defaults to build-bench (a Release build)
#
# Environment: REPS (default 5), FILES (2000), FILE_BYTES (65536), BIG_MB (200),
# LIST_FILES (100000), DROP_CACHES (0: no cold rows), SECTIONS (which parts run, of "search
# replace memory list small scaling"; all unless set), FR_BEFORE (an fr_bench_run built from
# another commit, timed in the replace rounds as fr_before).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-$root/build-bench}
reps=${REPS:-5}
files=${FILES:-2000}
file_bytes=${FILE_BYTES:-65536}
big_mb=${BIG_MB:-200}
list_files=${LIST_FILES:-100000}
sections=${SECTIONS:-search replace memory list small scaling}
want() { [[ " $sections " == *" $1 "* ]]; }
data=${BENCH_DIR:-/tmp/fr-bench}
export LC_ALL=C
# The journals of hard-linked files go to fr's state folder: keep it under the data too.
export XDG_STATE_HOME=$data/state

"$root/scripts/install-deps.sh" bench
if [[ ! -x $build/bench/fr_bench_run ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFR_BUILD_SHELL=OFF >/dev/null
fi
cmake --build "$build" --target fr_bench_corpus fr_bench_run fr_bench_floor >/dev/null
# What was built: the commit, and any change to the engine not yet committed.
if commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null); then
    changed=$(git -C "$root" status --porcelain -- engine | awk '{print $2}' | tr '\n' ' ')
    echo "built from $commit${changed:+, with uncommitted changes in: $changed}"
fi
corpus_tool=$build/bench/fr_bench_corpus
fr=$build/bench/fr_bench_run
floor=$build/bench/fr_bench_floor

corpus=$data/corpus
if [[ ! -d $corpus ]]; then
    echo "making $files files of $file_bytes bytes in $corpus"
    "$corpus_tool" text "$corpus" "$files" "$file_bytes"
fi

# Milliseconds that "$@" takes, its output read through a pipe: a tool that finds its output
# to be /dev/null may stop early (GNU grep stops at a file's first match).
elapsed_ms() {
    local start end
    start=$(date +%s%N)
    "$@" | cat >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

declare -A times
time_tool() { # name command...
    local name=$1
    shift
    times[$name]+=" $(elapsed_ms "$@")"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# The median of the ratios of NAME's and OTHER's times run by run (each pair taken in the same
# round, so a change of the machine's load between rounds falls out).
paired_ratio() { # name other
    paste <(echo "${times[$1]}" | tr ' ' '\n' | sed '/^$/d') \
        <(echo "${times[$2]}" | tr ' ' '\n' | sed '/^$/d') |
        awk '{printf "%.4f\n", $1 / $2}' | median | xargs printf '%.2f'
}

report() { # title subject others...
    local title=$1 subject=$2
    shift 2
    local subject_median
    subject_median=$(echo "${times[$subject]}" | median)
    echo "$title: median of $(wc -w <<<"${times[$subject]}") runs"
    printf '  %-13s %8s ms   %-44s runs:%s\n' "$subject" "$subject_median" "" "${times[$subject]}"
    for name in "$@"; do
        local m
        m=$(echo "${times[$name]}" | median)
        printf '  %-13s %8s ms   %-44s runs:%s\n' "$name" "$m" \
            "$subject / $name = $(ratio "$subject_median" "$m") (by run $(paired_ratio "$subject" "$name"))" \
            "${times[$name]}"
    done
}

# Every spelling back to "needle" (an interrupted run may have left the other one), and the
# first rewrite by fr, which expands tabs, out of the timed runs.
"$fr" "$corpus" "*.txt" thread needle >/dev/null || true
"$fr" "$corpus" "*.txt" needle thread >/dev/null
"$fr" "$corpus" "*.txt" thread needle >/dev/null

# fr_1t: fr counting every file in the run's own thread (FR_BENCH_SCAN_AHEAD=0).
search_round() { # corpus
    time_tool fr_i "$fr" "$1" "*.txt" needle "" i
    time_tool rg_j1_i rg -j1 -c -i needle "$1"
    time_tool rg_i rg -c -i needle "$1"
    time_tool grep_i grep -c -i -r needle "$1"
    time_tool fr_1t_i env FR_BENCH_SCAN_AHEAD=0 "$fr" "$1" "*.txt" needle "" i
    time_tool fr "$fr" "$1" "*.txt" needle ""
    time_tool rg_j1 rg -j1 -c needle "$1"
    time_tool rg rg -c needle "$1"
    time_tool fr_1t env FR_BENCH_SCAN_AHEAD=0 "$fr" "$1" "*.txt" needle ""
}

search_report() { # title
    report "$1, case ignored" fr_i rg_j1_i rg_i grep_i fr_1t_i
    report "$1, case respected" fr rg_j1 rg fr_1t
}

# Drops the page cache where this user may (and DROP_CACHES is not 0: the cache is the whole
# machine's); else says so and the cold rows are warm.
drop_caches() {
    sync
    if [[ ${DROP_CACHES:-1} == 0 ]]; then
        echo "  (DROP_CACHES=0: no cold rows)"
        return 1
    fi
    if ! { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
        echo "  (cannot drop the page cache here: the cold rows below are warm)"
        return 1
    fi
}

if want search; then
echo "== search only over $(du -sm "$corpus" | cut -f1) MB"
echo "  counts: fr $("$fr" "$corpus" "*.txt" needle "" i), rg $(rg -j1 -c -i needle "$corpus" | awk -F: '{s+=$2} END {print s}') (case ignored)"
for ((r = 0; r < reps; r++)); do
    search_round "$corpus"
done
search_report "search only"

times=()
echo "== search only, cold cache (case ignored; fr with and without reading ahead)"
for ((r = 0; r < reps; r++)); do
    drop_caches || break
    time_tool fr_cold "$fr" "$corpus" "*.txt" needle "" i
    drop_caches
    time_tool fr_cold_no_read_ahead env FR_BENCH_READ_AHEAD=0 "$fr" "$corpus" "*.txt" needle "" i
    drop_caches
    time_tool rg_j1_cold rg -j1 -c -i needle "$corpus"
done
[[ -n ${times[fr_cold]:-} ]] && report "search only, cold cache" fr_cold fr_cold_no_read_ahead rg_j1_cold

times=()
echo "== search only, warm cache, fr with and without reading ahead"
for ((r = 0; r < reps; r++)); do
    time_tool fr_i "$fr" "$corpus" "*.txt" needle "" i
    time_tool fr_no_read_ahead env FR_BENCH_READ_AHEAD=0 "$fr" "$corpus" "*.txt" needle "" i
done
report "search only, warm" fr_i fr_no_read_ahead

fi

if want replace; then
# The hard-linked corpus: a copy of the replace corpus in which every file has a second link
# in a sibling folder that fr is not pointed at, so that fr rewrites each file once, in place
# under its rollback journal (a rename would break the link). The journal lies in the state
# folder ($XDG_STATE_HOME/fr) or, where that is refused, beside the file.
linked=$data/corpus-linked
corpus_files=$(find "$corpus" -maxdepth 1 -name '*.txt' | wc -l)
linked_files=$linked/files
linked_links=$linked/links
links_intact() { # all files there, each with two links, its twin in links/ the same inode
    local mine twins
    mine=$(cd "$linked_files" && stat -c '%h %i %n' -- *.txt)
    twins=$(cd "$linked_links" && stat -c '2 %i %n' -- *.txt)
    [[ $mine == "$twins" ]] && (($(wc -l <<<"$mine") == corpus_files))
}
if [[ ! -d $linked_files ]] || ! links_intact 2>/dev/null; then
    echo "making the hard-linked copy in $linked"
    rm -rf "$linked"
    mkdir -p "$linked_links"
    cp -a "$corpus" "$linked_files"
    ln "$linked_files"/*.txt "$linked_links"/
fi
"$fr" "$linked_files" "*.txt" thread needle >/dev/null || true
"$fr" "$linked_files" "*.txt" needle thread >/dev/null
"$fr" "$linked_files" "*.txt" thread needle >/dev/null

# Untimed: every file of DIR holds NEW and none holds OLD. Checked after every timed replace,
# and every file held OLD before it, so every run changed every file.
all_turned() { # dir old new
    local missing left
    missing=$({ grep -r -L -F -- "$3" "$1" || true; } | wc -l)
    left=$({ grep -r -l -F -- "$2" "$1" || true; } | wc -l)
    if ((missing || left)); then
        echo "run bench: in $1, $missing files lack \"$3\" and $left still hold \"$2\"" >&2
        exit 1
    fi
}
all_turned "$corpus" thread needle
all_turned "$linked_files" thread needle

# Each replace turns one spelling into the other, so that every run does the same work. The
# plain corpus and the hard-linked one each keep their own spelling.
word=needle
other=thread
linked_word=needle
linked_other=thread
files_list=("$corpus"/*.txt)
replace_with() { # name
    sync # what the previous tool left unwritten is not charged to this one
    case $1 in
    fr) time_tool fr "$fr" "$corpus" "*.txt" "$word" "$other" ;;
    fr_in_close) time_tool fr_in_close env FR_BENCH_COMMIT_WORKERS=0 "$fr" "$corpus" "*.txt" "$word" "$other" ;;
    fr_alone) time_tool fr_alone env FR_BENCH_COMMIT_BATCH=1 "$fr" "$corpus" "*.txt" "$word" "$other" ;;
    fr_before) time_tool fr_before "$FR_BEFORE" "$corpus" "*.txt" "$word" "$other" ;;
    fr_linked) time_tool fr_linked "$fr" "$linked_files" "*.txt" "$linked_word" "$linked_other" ;;
    floor) time_tool floor "$floor" "$word" "$other" "${files_list[@]}" ;;
    floor_dirsync) time_tool floor_dirsync "$floor" --dirsync "$word" "$other" "${files_list[@]}" ;;
    sed) time_tool sed sed -i "s/$word/$other/g" "${files_list[@]}" ;;
    perl) time_tool perl perl -pi -e "s/$word/$other/g" "${files_list[@]}" ;;
    sd) time_tool sd sd "$word" "$other" "${files_list[@]}" ;;
    esac
    local t
    if [[ $1 == fr_linked ]]; then
        all_turned "$linked_files" "$linked_word" "$linked_other"
        t=$linked_word
        linked_word=$linked_other
        linked_other=$t
    else
        all_turned "$corpus" "$word" "$other"
        t=$word
        word=$other
        other=$t
    fi
}

times=()
echo "== replace, case respected (fr_linked: the same corpus, every file with a second link)"
replace_tools="fr fr_alone ${FR_BEFORE:+fr_before} fr_in_close fr_linked floor floor_dirsync sed perl sd"
for ((r = 0; r < reps; r++)); do
    for tool in $replace_tools; do
        replace_with $tool
    done
done
[[ $word == needle ]] || "$fr" "$corpus" "*.txt" "$word" "$other" >/dev/null
[[ $linked_word == needle ]] || "$fr" "$linked_files" "*.txt" "$linked_word" "$linked_other" >/dev/null
report "replace" fr fr_alone ${FR_BEFORE:+fr_before} fr_in_close floor floor_dirsync sed perl sd
report "replace, hard-linked files" fr_linked fr floor floor_dirsync sed
journals=$(find "$linked_files" "$linked_links" "$XDG_STATE_HOME" -name '*.fr-journal' 2>/dev/null | wc -l)
if links_intact; then
    echo "  links intact: all $corpus_files files still have 2 links sharing one inode with links/; $journals journals left"
else
    echo "  LINKS BROKEN: some files no longer share their inode with links/; $journals journals left"
fi

fi

if want memory; then
echo "== peak memory over one file of $big_mb MB"
big=$data/big
if [[ ! -d $big ]]; then
    "$corpus_tool" text "$big" 1 $((big_mb * 1024 * 1024))
fi
big_bytes=$(stat -c %s "$big"/*.txt)
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
replace_kb=$(peak_kb "$fr" "$big" "*.txt" needle thread)
"$fr" "$big" "*.txt" thread needle >/dev/null
search_kb=$(peak_kb "$fr" "$big" "*.txt" needle "" i)
# A second link makes the same replace a rewrite in place under a journal.
ln -f "$big"/*.txt "$data/big-second-link"
inplace_kb=$(peak_kb "$fr" "$big" "*.txt" needle thread)
"$fr" "$big" "*.txt" thread needle >/dev/null
rm -f "$data/big-second-link"
limit_kb=$(((big_bytes * 3 / 2) / 1024 + 20 * 1024))
echo "  file $((big_bytes / 1024)) KiB; peak replace $replace_kb KiB, in place $inplace_kb KiB, search $search_kb KiB; goal <= $limit_kb KiB"

fi

if want list; then
times=()
echo "== file list of $list_files names, mask *.TXT"
names=$data/names
if [[ ! -d $names ]]; then
    "$corpus_tool" names "$names" "$list_files"
fi
find_sort() { find "$names" -maxdepth 1 -type f -iname '*.TXT' | LC_ALL=C sort; }
echo "  fr lists $("$fr" --list "$names" "*.TXT"), find|sort $(find_sort | wc -l)"
for ((r = 0; r < reps; r++)); do
    time_tool list "$fr" --list "$names" "*.TXT"
    time_tool find_sort find_sort
done
report "file list" list find_sort

fi

want scaling || want small || exit 0
scaling_reps=$((reps < 3 ? reps : 3))
# A corpus made once under $data: name, kind, files, bytes each.
scaling_corpus() {
    [[ -d $data/$1 ]] || "$corpus_tool" "$2" "$data/$1" "$3" "$4" >/dev/null
    echo "$data/$1"
}
scaling_search() { # title corpus
    times=()
    for ((r = 0; r < scaling_reps; r++)); do
        time_tool fr_i "$fr" "$2" "*.txt" needle "" i
        time_tool rg_j1_i rg -j1 -c -i needle "$2"
        time_tool rg_i rg -c -i needle "$2"
        time_tool fr_1t_i env FR_BENCH_SCAN_AHEAD=0 "$fr" "$2" "*.txt" needle "" i
        time_tool fr "$fr" "$2" "*.txt" needle ""
        time_tool rg_j1 rg -j1 -c needle "$2"
        time_tool rg rg -c needle "$2"
        time_tool fr_1t env FR_BENCH_SCAN_AHEAD=0 "$fr" "$2" "*.txt" needle ""
    done
    report "$1, search, case ignored" fr_i rg_j1_i rg_i fr_1t_i
    report "$1, search, case respected" fr rg_j1 rg fr_1t
}
scaling_replace() { # title corpus
    times=()
    local dir=$2 a=needle b=thread t
    local list=("$dir"/*.txt)
    for ((r = 0; r < scaling_reps; r++)); do
        for tool in fr floor_dirsync sed; do
            sync
            case $tool in
            fr) time_tool fr "$fr" "$dir" "*.txt" "$a" "$b" ;;
            floor_dirsync) time_tool floor_dirsync "$floor" --dirsync "$a" "$b" "${list[@]}" ;;
            sed) time_tool sed sed -i "s/$a/$b/g" "${list[@]}" ;;
            esac
            t=$a
            a=$b
            b=$t
        done
    done
    [[ $a == needle ]] || "$fr" "$dir" "*.txt" "$a" "$b" >/dev/null
    report "$1, replace" fr floor_dirsync sed
}
if want small; then
echo "== many small files"
few_small=$(scaling_corpus small20k text 20000 1024)
scaling_search "20,000 files of 1 KiB" "$few_small"
small=$(scaling_corpus small text 100000 1024)
scaling_search "100,000 files of 1 KiB" "$small"
fi

want scaling || exit 0
echo "== scaling"
many=$(scaling_corpus many text 20000 8192)
"$fr" "$many" "*.txt" thread needle >/dev/null || true
scaling_search "20,000 files of 8 KiB" "$many"
scaling_replace "20,000 files of 8 KiB" "$many"
huge=$(scaling_corpus huge text 1 $((1024 * 1024 * 1024)))
scaling_search "one file of 1 GiB" "$huge"
dense=$(scaling_corpus dense dense 500 65536)
"$fr" "$dense" "*.txt" thread needle >/dev/null || true
scaling_search "every line matching, 500 files of 64 KiB" "$dense"
scaling_replace "every line matching, 500 files of 64 KiB" "$dense"
