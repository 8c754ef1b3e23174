# shellcheck shell=bash
# apt_get: apt-get for the scripts, as root or through sudo, which waits while another package
# manager (an update, an unattended upgrade, a second check) holds its locks, rather than
# failing at once. apt-get waits for dpkg's lock itself (DPkg::Lock::Timeout) but not for the
# lock of its package lists, so a command refused for a lock is tried again.
# Source this file; set -o pipefail is assumed.
apt_lock_wait_seconds=900
apt_sudo=()
[[ $(id -u) -ne 0 ]] && apt_sudo=(sudo)

apt_get() {
    local end=$((SECONDS + apt_lock_wait_seconds)) log rc
    log=$(mktemp)
    while true; do
        rc=0
        "${apt_sudo[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout="$apt_lock_wait_seconds" "$@" 2>&1 | tee "$log" || rc=$?
        if ((rc == 0)) || ! grep -q "Could not get lock" "$log" || ((SECONDS >= end)); then
            rm -f "$log"
            return "$rc"
        fi
        echo "apt-get: another package manager holds its lock; trying again in 5 s" >&2
        sleep 5
    done
}
