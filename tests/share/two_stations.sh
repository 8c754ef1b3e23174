#!/usr/bin/env bash
# Two stations on one share: a folder served by a private sshd on 127.0.0.1 and mounted twice
# with sshfs. Both replace a token of their own in the same files at once: every update lands
# or is reported for its file, and a file reported as left alone was. Then the connection of
# one station drops in the middle of a run: no file goes missing or is torn, and every file
# reported as left alone was.
#
#   two_stations.sh FR_SHARE_RUN        SHARE_ROUNDS (3) and SHARE_FILES (200) set the size
set -euo pipefail
run=$1
rounds=${SHARE_ROUNDS:-3}
files=${SHARE_FILES:-200}

skip() {
    echo "skipped: $*"
    exit 77
}
[[ $(id -u) -eq 0 ]] || skip "mounting a share needs root"
command -v sshfs >/dev/null && [[ -x /usr/sbin/sshd ]] || skip "sshfs or sshd is missing"
[[ -c /dev/fuse ]] || skip "this machine has no /dev/fuse"

work=$(mktemp -d)
unmount() { fusermount -u "$work/$1" 2>/dev/null || umount -l "$work/$1" 2>/dev/null || true; }
cleanup() {
    unmount one
    unmount two
    [[ -f $work/sshd.pid ]] && kill "$(cat "$work/sshd.pid")" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/share" "$work/one" "$work/two" /run/sshd
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/client_key"
cp "$work/client_key.pub" "$work/authorized_keys"

# The server knows only this test's key and listens only on the loopback address.
start_server() {
    for _ in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 20000))
        cat >"$work/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
Subsystem sftp internal-sftp
PidFile $work/sshd.pid
CONFIG
        if /usr/sbin/sshd -f "$work/sshd_config" -E "$work/sshd.log"; then
            for _ in $(seq 50); do
                grep -q "Server listening" "$work/sshd.log" 2>/dev/null && return 0
                sleep 0.1
            done
        fi
    done
    skip "no private sshd could be started"
}

# The processes below `pid`, children first.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# A station: the share mounted with this test's key alone, no ssh configuration of the machine.
mount_station() {
    sshfs -p "$port" -F /dev/null \
        -o "IdentityFile=$work/client_key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null" \
        -o BatchMode=yes,ServerAliveInterval=2,ServerAliveCountMax=2 \
        "root@127.0.0.1:$work/share" "$work/$1"
}

start_server
mount_station one || skip "sshfs cannot mount here"
mount_station two

make_files() {
    rm -f "$work/share"/*.txt
    for ((i = 0; i < files; i++)); do
        printf 'alpha %d\r\nbeta %d\r\n' "$i" "$i" >"$work/share/f$i.txt"
    done
}

# Checks each file against what the stations reported: prints the counts of updates lost
# without a message, of files torn or missing, and of messages that said a file was left
# alone when it was not.
judge() { # output-of-station-one output-of-station-two
    local lost=0 torn=0 missing=0 untrue=0 reported=0 i content one two
    for ((i = 0; i < files; i++)); do
        local file=$work/share/f$i.txt
        if [[ ! -f $file ]]; then
            missing=$((missing + 1))
            continue
        fi
        content=$(cat "$file")
        one=$(grep -cF " f$i.txt " "$1" || true)
        two=$(grep -cF " f$i.txt " "$2" || true)
        reported=$((reported + one + two))
        case $content in
        $'alpha '$i$'\r\nbeta '$i$'\r' | $'ALPHA '$i$'\r\nbeta '$i$'\r' | \
            $'alpha '$i$'\r\nBETA '$i$'\r' | $'ALPHA '$i$'\r\nBETA '$i$'\r') ;;
        *) torn=$((torn + 1)) ;;
        esac
        [[ $content == *ALPHA* || $one -gt 0 ]] || lost=$((lost + 1))
        [[ $3 == drop || $content == *BETA* || $two -gt 0 ]] || lost=$((lost + 1))
        if grep -F " f$i.txt " "$1" | grep -q "(5)" && [[ $content == *ALPHA* ]]; then
            untrue=$((untrue + 1))
        fi
        if grep -F " f$i.txt " "$2" | grep -q "(5)" && [[ $content == *BETA* ]]; then
            untrue=$((untrue + 1))
        fi
    done
    echo "$lost $torn $missing $untrue $reported"
}

failed=0
for ((round = 1; round <= rounds; round++)); do
    make_files
    "$run" "$work/one" alpha ALPHA >"$work/one.out" &
    "$run" "$work/two" beta BETA >"$work/two.out" &
    wait
    read -r lost torn missing untrue reported < <(judge "$work/one.out" "$work/two.out" both)
    echo "round $round: $files files, $reported reported, $lost lost without a message," \
        "$torn torn, $missing missing, $untrue untrue messages"
    [[ $lost -eq 0 && $torn -eq 0 && $missing -eq 0 && $untrue -eq 0 ]] || failed=1
done
leftover=$(find "$work/share" -name '.*' | wc -l)
echo "hidden files left on the share: $leftover"
[[ $leftover -eq 0 ]] || failed=1

# The connection of station one drops while it rewrites.
unmount two
make_files
"$run" "$work/one" alpha ALPHA >"$work/one.out" &
station=$!
sleep 0.3
# Only this test's sshd: its sessions are the descendants of the listener it started.
mapfile -t sessions < <(descendants "$(cat "$work/sshd.pid")")
((${#sessions[@]} > 0)) && kill "${sessions[@]}" 2>/dev/null || true
wait "$station" || true
: >"$work/two.out"
read -r lost torn missing untrue reported < <(judge "$work/one.out" "$work/two.out" drop)
echo "dropped connection: $files files, $reported reported, $lost lost without a message," \
    "$torn torn, $missing missing, $untrue untrue messages"
[[ $lost -eq 0 && $torn -eq 0 && $missing -eq 0 && $untrue -eq 0 ]] || failed=1
exit $failed
