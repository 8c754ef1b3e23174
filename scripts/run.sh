#!/usr/bin/env bash
# Builds fr and opens its window in a scratch copy of the sample files, so that nothing
# of your own is touched. The copy is removed when fr ends.
set -euo pipefail
cd "$(dirname "$0")/.."

"$(dirname "$0")/install-deps.sh" build
# The same folder and options as scripts/test.sh, so that neither rebuilds for the other.
source "$(dirname "$0")/build-options.sh"
cmake -S . -B build -G Ninja "${normal_options[@]}" > /dev/null
cmake --build build --target fr

scratch=$(mktemp -d /tmp/fr-samples-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
cp -r samples/. "$scratch"
echo "Opening fr in $scratch (a copy of samples/, removed when fr ends)"
program=$PWD/build/shell/fr
cd "$scratch"
"$program"
