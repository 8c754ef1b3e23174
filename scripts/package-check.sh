#!/usr/bin/env bash
# Builds the Debian package of fr in build-pkg/ and checks it: the desktop entry, the AppStream
# metainfo and the manual page against their validators, the .deb against lintian (no error,
# no warning), then installs it, drives the installed program under Xvfb (a replacing run, and
# the folder launcher), and removes and purges it again, checking that nothing is left.
# Needs root or sudo for dpkg, and refuses to run where a package fr is installed already.
# Leaves the package in build-pkg/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
"$root/scripts/install-deps.sh" package

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)

# Debian's compiler and linker flags, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" > /dev/null
cmake --build build-pkg --target fr fr_message_probe fr_packaging_files
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-pkg/CMakeCache.txt)
arch=$(dpkg --print-architecture)
deb=build-pkg/fr_${version}_${arch}.deb
rm -f "$deb"
(cd build-pkg && cpack -G DEB > /dev/null)
[[ -f $deb ]] || { echo "FAIL: cpack made no $deb" >&2; exit 1; }
echo "== $deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"

# The validators read the files as packaged.
tree=$(mktemp -d)
cleanup() {
    rm -rf "$tree"
}
trap cleanup EXIT
dpkg-deb --extract "$deb" "$tree"
echo "== desktop-file-validate"
desktop-file-validate "$tree/usr/share/applications/fr.desktop"
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
echo "== man --warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
    "$tree/usr/share/man/man1/fr.1.gz" 2>&1 > /dev/null)
[[ -z $warnings ]] || { echo "$warnings" >&2; echo "FAIL: man page warnings" >&2; exit 1; }
echo "no warnings"
# The shipped environment file holds no entry: no line with "=".
if grep -q = "$tree/etc/fr/fr.env"; then
    echo "FAIL: /etc/fr/fr.env holds an entry" >&2
    exit 1
fi
echo "== lintian"
lintian --info --display-info --fail-on error,warning "$deb"
echo "lintian: no error, no warning"

echo "== dpkg -i"
# The check purges the package at its end: it must not take the place of an installed fr.
if dpkg-query -W -f='${Status}' fr 2> /dev/null | grep -qv "not-installed"; then
    echo "FAIL: a package fr is installed here; remove it (dpkg -P fr) to run this check" >&2
    exit 1
fi
"${sudo[@]}" dpkg -i "$deb"
installed=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
remove_package() {
    "${sudo[@]}" dpkg -r fr > /dev/null || true
    "${sudo[@]}" dpkg -P fr > /dev/null || true
}
trap 'remove_package; cleanup' EXIT
[[ $(readlink -f /usr/bin/fr) == /usr/libexec/fr/fr ]] || { echo "FAIL: /usr/bin/fr" >&2; exit 1; }
[[ $(readlink -f /usr/libexec/fr/fr.env) == /etc/fr/fr.env ]] ||
    { echo "FAIL: /usr/libexec/fr/fr.env does not lead to /etc/fr/fr.env" >&2; exit 1; }
dpkg-query -W -f='${Conffiles}\n' fr | grep -q '^ /etc/fr/fr.env ' ||
    { echo "FAIL: /etc/fr/fr.env is not a configuration file" >&2; exit 1; }

echo "== the installed program under Xvfb"
out=$(mktemp -d)
trap 'remove_package; rm -rf "$out"; cleanup' EXIT
wm_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/fr.desktop)
launcher=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' /usr/share/applications/fr.desktop)
for test in "tests/e2e/replace_run.sh /usr/bin/fr $root/build-pkg/tests/e2e/fr_message_probe $out" \
            "scripts/package-e2e-folder.sh $launcher $wm_class"; do
    # shellcheck disable=SC2086 # the words of $test are the script and its arguments
    QT_QPA_PLATFORM=xcb xvfb-run -a -n 181 -s "-screen 0 1024x768x24 -noreset" bash $test
    echo "passed: ${test%% *}"
done

echo "== dpkg -r, dpkg -P"
"${sudo[@]}" dpkg -r fr
"${sudo[@]}" dpkg -P fr
trap 'rm -rf "$out"; cleanup' EXIT
# Files and links must be gone, and fr's own folders (/etc/fr, /usr/libexec/fr, ...); the
# shared folders (/usr/share/icons/..., say) may stay.
left=()
while read -r path; do
    if [[ -L $path || -f $path ]] || [[ -d $path && ${path##*/} == fr ]]; then
        left+=("$path")
    fi
done <<< "$installed"
[[ ${#left[@]} -eq 0 ]] || { echo "FAIL: left behind: ${left[*]}" >&2; exit 1; }
echo "package check passed: nothing left behind"
