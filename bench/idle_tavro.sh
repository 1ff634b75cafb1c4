#!/usr/bin/env bash
# Measures what the real program costs while it sits connected and idle:
# starts the virtual cable (or takes two pty paths), runs
#   TAVRO_DIR=<tmp> TAVRO_COM1=<end A> tavro /p1c
# in the background, samples its CPU time (utime + stime from
# /proc/<pid>/stat) over N seconds of wall time, prints the percentage of
# one core, then sends SIGINT and checks that it ends with exit code 0.
#
#   bench/idle_tavro.sh [--seconds N] [--build DIR] [PTY_A PTY_B]
#
# Prints a table; the exit code only says whether the measurement could be
# made and the program ended cleanly (1), never whether it was fast enough.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
seconds=10
end_a=""
end_b=""

usage() {
  echo "usage: $0 [--seconds N] [--build DIR] [PTY_A PTY_B]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) [ $# -ge 2 ] || usage; seconds=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *)
      [ $# -eq 2 ] || usage
      end_a=$1
      end_b=$2
      shift 2
      ;;
  esac
done
case "$seconds" in
  ''|*[!0-9]*|0) echo "--seconds takes a whole number above 0" >&2; exit 2 ;;
esac

# Absolute, since the program runs in its own working directory.
build=$(cd "$build" 2>/dev/null && pwd) || { echo "no build directory $build" >&2; exit 1; }
tavro="$build/tavro"
nullmodem="$build/nullmodem"
[ -x "$tavro" ] || { echo "no program at $tavro (build it, or give --build DIR)" >&2; exit 1; }

work=$(mktemp -d /tmp/tavro-idle-XXXXXX)
cable_pid=""
tavro_pid=""
cleanup() {
  [ -n "$tavro_pid" ] && kill "$tavro_pid" 2>/dev/null || true
  [ -n "$cable_pid" ] && kill "$cable_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $2 tenths of a second for text $1 in file $3.
wait_for_text() {
  local i
  for ((i = 0; i < $2; i++)); do
    grep -q -- "$1" "$3" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# CPU ticks (utime + stime) of process $1. The command name in field 2 may
# hold spaces, so the fields are counted after its closing parenthesis.
cpu_ticks() {
  local stat rest
  stat=$(cat "/proc/$1/stat") || return 1
  rest=${stat##*) }
  # rest starts at field 3 (state): utime is field 14, stime field 15.
  awk '{ print $12 + $13 }' <<<"$rest"
}

if [ -z "$end_a" ]; then
  [ -x "$nullmodem" ] || { echo "no cable at $nullmodem; give two pty paths instead" >&2; exit 1; }
  "$nullmodem" >"$work/cable.log" 2>"$work/cable.err" </dev/null &
  cable_pid=$!
  if ! wait_for_text "^B " 50 "$work/cable.log"; then
    echo "nullmodem did not report its ends:" >&2
    cat "$work/cable.log" "$work/cable.err" >&2
    exit 1
  fi
  end_a=$(sed -n 's/^A //p' "$work/cable.log" | head -n1)
  end_b=$(sed -n 's/^B //p' "$work/cable.log" | head -n1)
fi

mkdir -p "$work/dir"
(cd "$work/dir" && TAVRO_DIR="$work/dir" TAVRO_UI=console TAVRO_COM1="$end_a" \
  exec "$tavro" /p1c >"$work/tavro.out" 2>"$work/tavro.err" </dev/null) &
tavro_pid=$!

# Measure from the moment the port is open, so start-up is not counted.
if ! wait_for_text "opened" 50 "$work/tavro.out"; then
  echo "the program did not report the port as opened; measuring anyway" >&2
fi

hz=$(getconf CLK_TCK)
t0=$(date +%s.%N)
if ! tavro0=$(cpu_ticks "$tavro_pid" 2>/dev/null); then
  echo "the program ended at start:" >&2
  cat "$work/tavro.out" "$work/tavro.err" >&2
  tavro_pid=""
  exit 1
fi
cable0=""
[ -n "$cable_pid" ] && cable0=$(cpu_ticks "$cable_pid")
sleep "$seconds"
t1=$(date +%s.%N)
if ! tavro1=$(cpu_ticks "$tavro_pid" 2>/dev/null); then
  echo "the program ended during the measurement:" >&2
  cat "$work/tavro.out" "$work/tavro.err" >&2
  tavro_pid=""
  exit 1
fi
cable1=""
[ -n "$cable_pid" ] && cable1=$(cpu_ticks "$cable_pid")

kill -INT "$tavro_pid"
code=""
for ((i = 0; i < 50; i++)); do
  if ! kill -0 "$tavro_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if kill -0 "$tavro_pid" 2>/dev/null; then
  code="still running 5 s after SIGINT"
else
  set +e
  wait "$tavro_pid"
  code=$?
  set -e
fi
tavro_pid=""

printf '%-22s %s\n' "port (end A)" "$end_a"
[ -n "$end_b" ] && printf '%-22s %s\n' "other end (B)" "$end_b"
awk -v t0="$t0" -v t1="$t1" -v c0="$tavro0" -v c1="$tavro1" -v hz="$hz" 'BEGIN {
  wall = t1 - t0; cpu = (c1 - c0) / hz;
  printf "%-22s %8.1f s\n%-22s %8.2f s\n%-22s %8.2f %%\n",
         "wall time", wall, "tavro CPU time", cpu, "tavro % of one core", 100 * cpu / wall }'
if [ -n "$cable0" ] && [ -n "$cable1" ]; then
  awk -v t0="$t0" -v t1="$t1" -v c0="$cable0" -v c1="$cable1" -v hz="$hz" 'BEGIN {
    printf "%-22s %8.2f %%\n", "nullmodem % of core", 100 * (c1 - c0) / hz / (t1 - t0) }'
fi
printf '%-22s %s\n' "exit after SIGINT" "$code"

if [ "$code" != 0 ]; then
  echo "-- its output:" >&2
  cat "$work/tavro.out" "$work/tavro.err" >&2
  exit 1
fi
