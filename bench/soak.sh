#!/usr/bin/env bash
# Soak for a receiver that gives up: several pairs at once, each a C sender
# (linepeer send) against a receiving tavro over a direct pty pair, round
# after round, every log and exit status kept. Prints a line per round and
# the frames that ran clean; a failed pair's directory is kept.
#
#   bench/soak.sh [--build DIR] [--pairs N] [--mb MB] [--minutes M] [--out DIR]
#
# Run it niced (nice -n 19 bench/soak.sh ...) on a shared machine: it is
# meant to find a lost wake-up under load, not to take the machine.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
pairs=4
mb=10
minutes=30
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --pairs) pairs=$2; shift 2 ;;
    --mb) mb=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--pairs N] [--mb MB] [--minutes M] [--out DIR]" >&2; exit 2 ;;
  esac
done
tavro="$build/tavro"
linepeer="$build/linepeer"
[ -x "$tavro" ] && [ -x "$linepeer" ] || { echo "soak: build tavro and linepeer in $build" >&2; exit 1; }
[ -n "$out" ] || out=$(mktemp -d /tmp/tavro-soak-XXXXXX)
mkdir -p "$out"
started=()
cleanup() { local p; for p in "${started[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT
trap 'exit 1' INT TERM

# 62-byte lines (60 characters and CR LF), reproducible.
awk -v total=$((mb * 1048576)) 'BEGIN { srand(7); n = 0
  while (n < total) { s = ""; for (i = 0; i < 60; i++) s = s sprintf("%c", 33 + int(rand() * 94))
    printf "%s\r\n", s; n += 62 } }' >"$out/data.txt"
lines=$(grep -c . "$out/data.txt")

wait_for() { local i; for ((i = 0; i < 100; i++)); do grep -q -- "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done; return 1; }

end=$(($(date +%s) + minutes * 60))
round=0
clean=0
failed=0
while [ "$(date +%s)" -lt "$end" ]; do
  round=$((round + 1))
  senders=()
  receivers=()
  for ((p = 0; p < pairs; p++)); do
    d="$out/r$round-p$p"
    mkdir -p "$d"
    mkfifo "$d/go"
    exec {go}<>"$d/go"
    eval "go_$p=$go"
    "$linepeer" send "$out/data.txt" --master --wait-go <"$d/go" >"$d/send.out" 2>"$d/send.err" &
    senders+=($!)
    started+=($!)
    wait_for "^PTY " "$d/send.out" || { echo "soak: a sender did not start" >&2; exit 1; }
    (cd "$d" && TAVRO_DIR="$d" TAVRO_UI=console TAVRO_COM1="$(sed -n 's/^PTY //p' "$d/send.out")" \
      exec "$tavro" rx.txt /p1r /x >"$d/log" 2>&1 </dev/null) &
    receivers+=($!)
    started+=($!)
    wait_for "Waiting for" "$d/log" || { echo "soak: a receiver did not start: $(cat "$d/log")" >&2; exit 1; }
  done
  for ((p = 0; p < pairs; p++)); do
    eval "go=\$go_$p"
    echo go >&"$go"
    exec {go}>&-
  done
  for ((p = 0; p < pairs; p++)); do
    d="$out/r$round-p$p"
    wait "${senders[$p]}"
    echo "$?" >"$d/send.status"
    wait "${receivers[$p]}"
    echo "$?" >"$d/rx.status"
    if [ "$(cat "$d/send.status")" = 0 ] && [ "$(cat "$d/rx.status")" = 0 ] &&
      cmp -s "$out/data.txt" "$d/rx.txt"; then
      clean=$((clean + lines + 1))
      rm -rf "$d"
    else
      failed=$((failed + 1))
      echo "soak: round $round pair $p FAILED: sender $(cat "$d/send.status") ($(cat "$d/send.err")), receiver $(cat "$d/rx.status"); kept in $d"
    fi
  done
  started=()
  echo "soak: round $round done, $clean frames clean, $failed pairs failed"
done
rm -f "$out/data.txt"
echo "soak: $clean frames ran clean in $round rounds of $pairs pairs; $failed pairs failed"
[ "$failed" = 0 ]
