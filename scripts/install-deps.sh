#!/usr/bin/env bash
# Installs the Debian packages that building and testing fr need, where they are missing.
# Usage: install-deps.sh build|test|fuzz|bench|package
set -euo pipefail

# Configuring the tree looks for GoogleTest, so building fr alone needs it too.
build_packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev
                libcanberra-dev)
# dbus-daemon, x11-session-utils (xsm) and x11-xserver-utils (iceauth): the log-off tests.
# The fonts are those that the window's layout is tested with; qt6ct and python3 serve the
# end-to-end test of the dark palette and of a large font. dbus, at-spi2-core,
# python3-pyatspi, weston and qt6-wayland: the tests on the accessibility bus and on Wayland;
# orca: the test with the real screen reader.
# sshfs and openssh: the share tests, two stations on a folder served by a private sshd.
test_packages=(libgtest-dev googletest xvfb xdotool x11-utils xauth imagemagick
               libacl1-dev acl attr clang-format dbus-daemon x11-session-utils
               x11-xserver-utils
               fonts-dejavu-core fonts-noto-core fonts-liberation2 fonts-cantarell qt6ct python3
               dbus at-spi2-core python3-pyatspi weston qt6-wayland sound-theme-freedesktop
               sshfs openssh-server openssh-client orca)
# Only the fuzzers need clang and its runtime.
fuzz_packages=(clang libclang-rt-14-dev)
bench_packages=(libgtest-dev ripgrep sd hyperfine time)
# Building the .deb and checking it: validators, lintian, and the real program under Xvfb.
# pcmanfm-qt and xdg-utils: a file manager and xdg-mime, to see that installing fr leaves the
# default program for folders as it was; dbus-daemon: the private session bus it runs fr on.
package_packages=(dpkg-dev file gzip lintian desktop-file-utils appstream
                  man-db groff-base xvfb xdotool x11-utils xauth imagemagick
                  pcmanfm-qt xdg-utils dbus-daemon)

packages=("${build_packages[@]}")
[[ "${1:-build}" == test ]] && packages+=("${test_packages[@]}")
[[ "${1:-build}" == fuzz ]] && packages+=("${fuzz_packages[@]}")
[[ "${1:-build}" == bench ]] && packages+=("${bench_packages[@]}")
[[ "${1:-build}" == package ]] && packages+=("${package_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

source "$(dirname "$0")/apt-wait.sh"
echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
