#!/bin/sh
# The collector's unit as systemd reads it: it verifies (its ExecStart
# exists) and scores at most 2.0 in systemd-analyze security.
# Usage: collect_unit_test.sh UNIT
unit=$1
skip() {
  echo "skipped: $1"
  [ "${DCTERM_REQUIRE_ALL:-}" = 1 ] && exit 1
  exit 77
}
command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed (Debian's systemd)"
[ -f "$unit" ] || { echo "no unit at $unit"; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cp "$unit" "$work/" && cd "$work" || exit 1
name=$(basename "$unit")
grep -q '^ExecStart=/.*/dctool collect' "$name" || { echo "ExecStart does not name a dctool by its path"; exit 1; }
systemd-analyze verify "./$name" || { echo "systemd-analyze verify failed"; exit 1; }
systemd-analyze security --offline=true --threshold=20 "./$name" >report 2>&1
status=$?
grep 'Overall exposure level' report
if [ $status -ne 0 ]; then
  grep '✗' report
  echo "exposure above 2.0"
  exit 1
fi
# A serial device the service must still reach, and the database's families.
for needed in 'DeviceAllow=char-ttyUSB rw' 'SupplementaryGroups=dialout' \
    'RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6' 'Type=notify'; do
  grep -qx "$needed" "$name" || { echo "the unit lost $needed"; exit 1; }
done
echo "ok"
