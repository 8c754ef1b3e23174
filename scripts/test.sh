#!/usr/bin/env bash
# Builds fr and runs every test. With --sanitize, does so in an AddressSanitizer and
# UndefinedBehaviorSanitizer build of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

"$(dirname "$0")/install-deps.sh" test

# Each build keeps its own folder and options (see build-options.sh), so they never fight.
source "$(dirname "$0")/build-options.sh"
build=build
options=("${normal_options[@]}")
if [[ "${1:-}" == --sanitize ]]; then
    build=build-sanitize
    options=("${sanitize_options[@]}")
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

cmake -S . -B "$build" -G Ninja "${options[@]}" > /dev/null
cmake --build "$build"
source tests/plain-environment.sh
export QT_QPA_PLATFORM=offscreen
# Journals that tests leave in fr's state folder stay in the build folder, not the home.
export XDG_STATE_HOME="$PWD/$build/test-state"
# On a session bus of their own, the tests call none of the machine's services (its desktop
# portal, say); the tests that need a bus with services start one of their own.
bash tests/e2e/private_bus.sh -- ctest --test-dir "$build" --output-on-failure --timeout 600
