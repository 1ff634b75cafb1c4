#!/usr/bin/env bash
# Measures a whole transfer between two real tavro copies over the virtual
# cable: a generated text file of N KB (lines of 1 to 200 characters), the
# receiver (/r /x) started first, then the sender (/x). Prints the wall time,
# the lines and bytes per second, and the CPU each copy used.
#
#   bench/transfer_tavro.sh [--kb N] [--build DIR] [--pace]
#
# --pace makes the cable pass each direction at the port's rate (9600 bit/s
# by default), as a real line would. Prints a table; exits 1 only when the
# transfer failed or the files differ.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
kb=1024
pace=""
while [ $# -gt 0 ]; do
  case "$1" in
    --kb) kb=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --pace) pace=--pace; shift ;;
    *) echo "usage: $0 [--kb N] [--build DIR] [--pace]" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
tavro="$build/tavro"
nullmodem="$build/nullmodem"

work=$(mktemp -d /tmp/tavro-bench-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/rx" "$work/tx"

# A reproducible text file of CR LF lines.
awk -v total=$((kb * 1024)) 'BEGIN {
  srand(7); n = 0; lines = 0
  while (n < total) {
    len = 1 + int(rand() * 200); s = ""
    for (i = 0; i < len; i++) s = s sprintf("%c", 32 + int(rand() * 95))
    printf "%s\r\n", s; n += len + 2; lines++
  }
  print lines > "/dev/stderr"
}' >"$work/tx/data.txt" 2>"$work/lines"
lines=$(cat "$work/lines")
bytes=$(wc -c <"$work/tx/data.txt")

"$nullmodem" $pace >"$work/cable" 2>/dev/null </dev/null &
pids+=($!)
for _ in $(seq 50); do grep -q '^B ' "$work/cable" && break; sleep 0.1; done
end_a=$(sed -n 's/^A //p' "$work/cable")
end_b=$(sed -n 's/^B //p' "$work/cable")

cpu_ticks() {
  local stat rest
  stat=$(cat "/proc/$1/stat") || return 1
  rest=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$rest"
}

(cd "$work/rx" && TAVRO_DIR="$work/rx" TAVRO_COM1="$end_a" exec "$tavro" data.txt /p1r /x \
  >rx.log 2>&1 </dev/null) &
rx=$!
pids+=("$rx")
for _ in $(seq 100); do grep -q 'Waiting for file' "$work/rx/rx.log" 2>/dev/null && break; sleep 0.1; done

start=$(date +%s.%N)
(cd "$work/tx" && TAVRO_DIR="$work/tx" TAVRO_COM1="$end_b" exec "$tavro" data.txt /p1 /x \
  >tx.log 2>&1 </dev/null) &
tx=$!
pids+=("$tx")

# Sample CPU just before each copy ends: poll until the received text shows.
rx_ticks=0
tx_ticks=0
while kill -0 "$tx" 2>/dev/null || kill -0 "$rx" 2>/dev/null; do
  t=$(cpu_ticks "$tx" 2>/dev/null) && tx_ticks=$t
  t=$(cpu_ticks "$rx" 2>/dev/null) && rx_ticks=$t
  sleep 0.05
done
end=$(date +%s.%N)
wait "$tx" && tx_code=0 || tx_code=$?
wait "$rx" && rx_code=0 || rx_code=$?

hz=$(getconf CLK_TCK)
if [ "$tx_code" != 0 ] || [ "$rx_code" != 0 ] || ! cmp -s "$work/tx/data.txt" "$work/rx/data.txt"; then
  echo "transfer failed (sender $tx_code, receiver $rx_code) or the files differ" >&2
  exit 1
fi
awk -v s="$start" -v e="$end" -v b="$bytes" -v l="$lines" -v tt="$tx_ticks" -v rt="$rx_ticks" \
  -v hz="$hz" -v pace="${pace:-no}" 'BEGIN {
  w = e - s
  printf "%-24s %12s\n", "paced cable", (pace == "no" ? "no" : "yes (9600 bit/s)")
  printf "%-24s %12d\n", "file bytes", b
  printf "%-24s %12d\n", "lines", l
  printf "%-24s %12.2f\n", "wall seconds", w
  printf "%-24s %12.0f\n", "lines per second", l / w
  printf "%-24s %12.0f\n", "bytes per second", b / w
  printf "%-24s %12.2f\n", "sender CPU seconds", tt / hz
  printf "%-24s %12.2f\n", "receiver CPU seconds", rt / hz
}'
