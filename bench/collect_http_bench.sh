#!/bin/sh
# Requests per second of dctool collect --http, by wrk (Debian's wrk), after
# transfers from SOURCES sources; each path beside the static page "/" as
# its baseline, with the ratio. Usage: collect_http_bench.sh DCTOOL [SOURCES]
dctool=${1:?usage: collect_http_bench.sh DCTOOL [SOURCES]}
sources=${2:-20}
command -v wrk >/dev/null || { echo "wrk is not installed"; exit 1; }
work=$(mktemp -d) || exit 1
"$dctool" collect --inbox "$work/inbox" --listen 0 --http 0 2>"$work/log" &
collector=$!
trap 'kill $collector 2>/dev/null; wait $collector 2>/dev/null; rm -rf "$work"' EXIT
for _ in 1 2 3 4 5 6 7 8 9 10; do grep -q 'status page on' "$work/log" && break; sleep 0.2; done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/log")
http=$(sed -n 's|.*status page on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/log")
printf 'AB\r\nC\r\n' >"$work/transfer"
i=0
while [ $i -lt "$sources" ]; do
  "$dctool" send "$work/transfer" --line "tcp:127.0.0.1:$port" 2>/dev/null
  i=$((i + 1))
done
rate() { wrk -t2 -c16 -d5s "http://127.0.0.1:$http$1" | sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p'; }
size() { curl -s "http://127.0.0.1:$http$1" | wc -c; }
baseline=$(rate /)
printf '%-14s %8s %12s %12s %6s\n' path bytes "requests/s" "baseline /" ratio
for path in / /metrics /status.json; do
  r=$(rate "$path")
  printf '%-14s %8d %12.0f %12.0f %6.2f\n' "$path" "$(size "$path")" "$r" "$baseline" \
    "$(echo "$r / $baseline" | bc -l)"
done
