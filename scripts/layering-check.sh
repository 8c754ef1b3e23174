#!/usr/bin/env bash
# Checks that each engine folder includes only from the folders below it, so that the folder
# tree stays the architecture: run -> textfile -> commit -> system -> state -> text, and
# run -> filelist -> state. Prints each include that runs the wrong way.
set -euo pipefail
cd "$(dirname "$0")/../engine"

declare -A allowed=(
    [text]="text"
    [state]="state text"
    [filelist]="filelist state text"
    [system]="system state text"
    [commit]="commit system state text"
    [textfile]="textfile commit system state text"
    [run]="run textfile commit system filelist state text"
)

status=0
for folder in "${!allowed[@]}"; do
    while IFS=: read -r file used; do
        if [[ " ${allowed[$folder]} " != *" $used "* ]]; then
            echo "engine/$file includes from engine/$used"
            status=1
        fi
    done < <(grep -o '#include "engine/[a-z]*/' "$folder"/* | sed 's|#include "engine/||; s|/$||')
done
[[ $status -eq 0 ]] && echo "engine layering holds"
exit $status
