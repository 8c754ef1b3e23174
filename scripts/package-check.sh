#!/usr/bin/env bash
# Builds the Debian package of fr in build-pkg/ and checks it: the desktop entry, the AppStream
# metainfo and the manual page against their validators, the .deb against lintian (no error,
# no warning), then installs it, checks that the default program for folders is still the file
# manager's while fr is offered on folders, drives the installed program under Xvfb (a
# replacing run, and the folder launcher as a file manager's action starts it), and removes
# and purges it again, checking that nothing is left.
# Needs root or sudo for apt-get, which it waits for while another package manager holds its
# lock, and refuses to run where a package fr is installed already. Leaves the package in
# build-pkg/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
"$root/scripts/install-deps.sh" package
source "$root/scripts/apt-wait.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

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
[[ -f $deb ]] || fail "cpack made no $deb"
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
[[ -z $warnings ]] || fail "man page warnings: $warnings"
echo "no warnings"
# The shipped environment file holds no entry: no line with "=".
if grep -q = "$tree/etc/fr/fr.env"; then
    fail "/etc/fr/fr.env holds an entry"
fi
echo "== lintian"
lintian --info --display-info --fail-on error,warning "$deb"
echo "lintian: no error, no warning"

echo "== apt-get install"
# The check purges the package at its end: it must not take the place of an installed fr.
if dpkg-query -W -f='${Status}' fr 2> /dev/null | grep -qv "not-installed"; then
    fail "a package fr is installed here; remove it (apt purge fr) to run this check"
fi
# The file manager installed with the check is the default program for folders, unless the
# machine names another.
folders_default_before=$(xdg-mime query default inode/directory)
[[ -n $folders_default_before ]] || fail "no default program for folders before installing fr"
apt_get install -y --no-install-recommends "$root/$deb"
installed=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
remove_package() {
    apt_get purge -y -qq fr > /dev/null || true
}
trap 'remove_package; cleanup' EXIT
[[ $(readlink -f /usr/bin/fr) == /usr/libexec/fr/fr ]] || fail "/usr/bin/fr"
[[ $(readlink -f /usr/libexec/fr/fr.env) == /etc/fr/fr.env ]] ||
    fail "/usr/libexec/fr/fr.env does not lead to /etc/fr/fr.env"
dpkg-query -W -f='${Conffiles}\n' fr | grep -q '^ /etc/fr/fr.env ' ||
    fail "/etc/fr/fr.env is not a configuration file"

echo "== fr --help and fr --version without a display"
usage=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/fr --help)
[[ $usage == *"/usr/libexec/fr/fr-folder FOLDER"*"/etc/fr/fr.env"* ]] ||
    fail "the usage text names other paths: $usage"
[[ $(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/fr --version) == "fr $version" ]] ||
    fail "fr --version does not print fr $version"
echo "fr $version"

echo "== folders: their default program kept, fr offered"
folders_default=$(xdg-mime query default inode/directory)
[[ $folders_default == "$folders_default_before" ]] ||
    fail "installing fr made $folders_default the default program for folders (was $folders_default_before)"
echo "default program for folders: $folders_default, as before"
grep -q '^MimeType=' /usr/share/applications/fr.desktop && fail "fr.desktop declares file types"
# The file managers' actions on a folder: freedesktop file-manager actions (pcmanfm-qt,
# PCManFM), a KDE service menu (Dolphin), a Nemo action; each starts the folder launcher.
launcher=$(sed -n 's/^Exec=\([^ ]*\) %f$/\1/p' /usr/share/file-manager/actions/fr-folder.desktop)
[[ $launcher == /usr/libexec/fr/fr-folder ]] || fail "the file-manager action starts '$launcher'"
grep -qx "Exec=$launcher %f" /usr/share/kio/servicemenus/fr-folder.desktop ||
    fail "the KDE service menu does not start $launcher"
grep -qx "Exec=$launcher %F" /usr/share/nemo/actions/fr.nemo_action ||
    fail "the Nemo action does not start $launcher"
echo "offered on folders through $launcher"

echo "== the installed program under Xvfb"
out=$(mktemp -d)
trap 'remove_package; rm -rf "$out"; cleanup' EXIT
wm_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/fr.desktop)
for test in "tests/e2e/replace_run.sh /usr/bin/fr $root/build-pkg/tests/e2e/fr_message_probe $out" \
            "scripts/package-e2e-folder.sh $launcher $wm_class"; do
    # shellcheck disable=SC2086 # the words of $test are the script and its arguments
    QT_QPA_PLATFORM=xcb xvfb-run -a -n 181 -s "-screen 0 1024x768x24 -noreset" \
        bash tests/e2e/private_bus.sh -- bash $test
    echo "passed: ${test%% *}"
done

echo "== apt-get remove, apt-get purge"
apt_get remove -y -qq fr
apt_get purge -y -qq fr
trap 'rm -rf "$out"; cleanup' EXIT
# Files and links must be gone, and fr's own folders (/etc/fr, /usr/libexec/fr, ...); the
# shared folders (/usr/share/icons/..., say) may stay.
left=()
while read -r path; do
    if [[ -L $path || -f $path ]] || [[ -d $path && ${path##*/} == fr ]]; then
        left+=("$path")
    fi
done <<< "$installed"
[[ ${#left[@]} -eq 0 ]] || fail "left behind: ${left[*]}"
echo "package check passed: nothing left behind"
