#!/usr/bin/env bash
# Demo: a text file moves between two tavro copies over the virtual null-modem
# cable. Builds what is missing, starts build/nullmodem, a receiving copy
# (/r /x) on one end and a transmitting copy (/x) on the other, each with its
# own settings directory, then shows both logs and compares the files.
# Exits 0 only when the received file is identical to the one sent.
# TAVRO_BUILD_DIR names another build directory (default: build).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build=${TAVRO_BUILD_DIR:-build}

scripts/install-deps.sh build
# A build directory of its own making leaves the tests out (they need more
# packages); one that scripts/test.sh made is used as it is.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=OFF
fi
cmake --build "$build" -j"$(nproc)" --target tavro nullmodem

tavro=$(cd "$build" && pwd)/tavro
nullmodem=$(cd "$build" && pwd)/nullmodem
work=$(mktemp -d /tmp/tavro-demo-XXXXXX)
mkdir -p "$work/rx" "$work/tx"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# waits up to $2 tenths of a second for the text $1 in the file $3
wait_for_text() {
  local text=$1 tenths=$2 file=$3
  for _ in $(seq "$tenths"); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# waits up to $2 seconds for the process $1 to end; sets exit_code to its
# exit code, or to "timeout"
wait_for_exit() {
  local pid=$1 seconds=$2
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    exit_code=timeout
    return
  fi
  exit_code=0
  wait "$pid" || exit_code=$?
}

# The program transfers text files made of CR LF lines: give the sample
# CR LF line ends, whatever the checkout did to them.
sed 's/\r*$/\r/' scripts/sample-notes.txt >"$work/tx/notes.txt"

echo "== starting the cable: $nullmodem"
"$nullmodem" >"$work/cable.log" 2>"$work/cable.err" </dev/null &
pids+=($!)
if ! wait_for_text "B " 50 "$work/cable.log"; then
  echo "nullmodem did not report its ends" >&2
  cat "$work/cable.log" "$work/cable.err" >&2
  exit 1
fi
end_a=$(sed -n 's/^A //p' "$work/cable.log" | head -n1)
end_b=$(sed -n 's/^B //p' "$work/cable.log" | head -n1)
echo "   end A: $end_a"
echo "   end B: $end_b"

echo "== receiver on end A: TAVRO_COM1=$end_a tavro notes.txt /r /p1 /x"
(cd "$work/rx" && TAVRO_DIR="$work/rx" TAVRO_UI=console TAVRO_COM1="$end_a" \
  exec "$tavro" notes.txt /r /p1 /x >rx.log 2>rx.err </dev/null) &
rx_pid=$!
pids+=("$rx_pid")
# There is no start handshake: the receiver must be waiting before the
# sender's first line goes out.
if ! wait_for_text "Waiting for file" 100 "$work/rx/rx.log"; then
  echo "the receiver did not start" >&2
  cat "$work/rx/rx.log" "$work/rx/rx.err" >&2
  exit 1
fi

echo "== sender on end B:   TAVRO_COM1=$end_b tavro notes.txt /p1 /x"
(cd "$work/tx" && TAVRO_DIR="$work/tx" TAVRO_UI=console TAVRO_COM1="$end_b" \
  exec "$tavro" notes.txt /p1 /x >tx.log 2>tx.err </dev/null) &
tx_pid=$!
pids+=("$tx_pid")

wait_for_exit "$tx_pid" 120
tx_code=$exit_code
wait_for_exit "$rx_pid" 40
rx_code=$exit_code

echo
echo "== sender's log (exit code $tx_code)"
cat "$work/tx/tx.log"
[ -s "$work/tx/tx.err" ] && { echo "-- its standard error:"; cat "$work/tx/tx.err"; }
echo
echo "== receiver's log (exit code $rx_code)"
cat "$work/rx/rx.log"
[ -s "$work/rx/rx.err" ] && { echo "-- its standard error:"; cat "$work/rx/rx.err"; }
echo

if [ "$tx_code" = 0 ] && [ "$rx_code" = 0 ] && cmp -s "$work/tx/notes.txt" "$work/rx/notes.txt"; then
  echo "== OK: the received file is identical to the one sent ($(wc -c <"$work/rx/notes.txt") bytes)."
  rm -rf "$work"
  exit 0
fi
echo "== FAILED: the received file differs from the one sent, or a copy did not end cleanly."
echo "   Files and logs are kept in $work"
exit 1
