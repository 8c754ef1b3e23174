#!/usr/bin/env bash
# Runs a command on a private session bus of its own configuration, which starts on demand
# only the services named here, from the machine's own service files. The standard session
# configuration would start any service of the machine that fr calls (a desktop portal, say),
# in place of a test's stand-in.
# Usage: private_bus.sh [SERVICE...] -- COMMAND [ARGUMENT...]
# A SERVICE is a bus name, or a pattern of them (org.freedesktop.impl.portal.*); names without
# a service file here are left out.
set -euo pipefail
services=()
while [[ $1 != -- ]]; do
    services+=("$1")
    shift
done
shift

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/services"
for name in "${services[@]}"; do
    for file in /usr/share/dbus-1/services/$name.service; do
        # A pattern that matches nothing, or a name without a file, stands for itself.
        [[ -f $file ]] && cp "$file" "$dir/services/"
    done
done
cat > "$dir/bus.conf" << END
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$dir/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
END
rc=0
dbus-run-session --config-file="$dir/bus.conf" -- "$@" || rc=$?
exit "$rc"
