#!/usr/bin/env bash
# The whole benchmark in one run: builds a Release tree in build-bench/ and
# prints one table of what the program costs and how close it comes to what
# the line and the kernel allow, each figure taken against C reference peers
# (bench/linepeer.c) measured in the same run on the same machine.
#
#   bench/run-all.sh [--quick] [--build DIR] [--no-build] [--repeat N] [--no-pin]
#
# --quick     smaller files and shorter idle samples (about three minutes in all);
#             the 100 MB file becomes 10 MB
# --build     the build directory (default build-bench/ at the top)
# --no-build  use the build directory as it stands
# --repeat N  runs of each unpaced measurement, the fastest counting (default
#             10, with --quick 2: on a virtual machine one run may take a
#             third longer than the next); paced runs, which the line's
#             time bounds, half as often and at most 3 times
# --no-pin    leave the direct pty runs where the scheduler puts them (by
#             default the program, or the C peer standing in for it, runs on
#             one CPU and its peer on another, the same two for every run, so
#             that placement does not move the figures)
#
# Prints tables on standard output, progress on standard error. Exits 1 only
# when a measurement could not be made (a transfer failed, a file arrived
# different, a program did not start); never because a figure missed a goal.
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build-bench"
quick=0
do_build=1
repeat=""
pin=1
usage() {
  echo "usage: $0 [--quick] [--build DIR] [--no-build] [--repeat N] [--no-pin]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --repeat) [ $# -ge 2 ] || usage; repeat=$2; shift 2 ;;
    --no-pin) pin=0; shift ;;
    *) usage ;;
  esac
done
[ -n "$repeat" ] || repeat=$((quick ? 2 : 10))
case "$repeat" in *[!0-9]*|0) usage ;; esac

say() { echo "run-all: $*" >&2; }
die() { echo "run-all: $*" >&2; exit 1; }

# The CPUs this script may use, one a line (from a list such as 0-3,8,10-11).
allowed_cpus() {
  awk '/^Cpus_allowed_list/ {
    n = split($2, parts, ",")
    for (i = 1; i <= n; i++) {
      m = split(parts[i], r, "-")
      for (c = r[1]; c <= (m > 1 ? r[2] : r[1]); c++) print c
    }
  }' /proc/self/status
}
# In the direct pty runs the program (or the C peer standing in for it) runs
# on pin_program and its peer on pin_peer: the second and third CPU allowed,
# away from the first, which takes most interrupts.
pin_program=()
pin_peer=()
if [ "$pin" = 1 ] && command -v taskset >/dev/null; then
  mapfile -t cpus < <(allowed_cpus)
  if [ "${#cpus[@]}" -ge 4 ]; then
    pin_program=(taskset -c "${cpus[1]}")
    pin_peer=(taskset -c "${cpus[2]}")
  fi
fi

if [ "$do_build" = 1 ]; then
  say "building the Release tree in $build"
  mkdir -p "$build" || die "cannot make $build"
  build_log="$build/run-all-build.log"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF \
    -DTAVRO_WERROR=OFF -DTAVRO_BENCH=ON >"$build_log" 2>&1 &&
    cmake --build "$build" -j8 --target tavro nullmodem linepeer runstat >>"$build_log" 2>&1 ||
    die "the build failed; see $build_log"
fi
build=$(cd "$build" 2>/dev/null && pwd) || die "no build directory $build"
tavro="$build/tavro"
nullmodem="$build/nullmodem"
linepeer="$build/linepeer"
runstat="$build/runstat"
for bin in "$tavro" "$nullmodem" "$linepeer" "$runstat"; do
  [ -x "$bin" ] || die "no $bin (build it, or leave out --no-build)"
done

# Every process started here is remembered by its id and ended at exit.
work=$(mktemp -d /tmp/tavro-run-all-XXXXXX)
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

limit=300  # seconds any one program may run before it is stopped

# Waits up to $3 tenths of a second for text $1 in file $2.
wait_for_text() {
  local i
  for ((i = 0; i < $3; i++)); do
    grep -q -- "$1" "$2" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Field $2 of runstat's line in file $1 (user, system, maxrss_kb, ...).
stat_field() {
  awk -v k="$2" '{ for (i = 1; i < NF; i += 2) if ($i == k) print $(i + 1) }' "$1"
}
cpu_of() { awk -v u="$(stat_field "$1" user)" -v s="$(stat_field "$1" system)" 'BEGIN { printf "%.6f", u + s }'; }
# The seconds a linepeer reported.
peer_seconds() { awk '$1 == "lines" { print $6 }' "$1"; }
peer_lines() { awk '$1 == "lines" { print $2 }' "$1"; }

calc() { awk "BEGIN { printf \"%.${2:-3}f\", $1 }"; }
min_of() { printf '%s\n' "$@" | sort -g | head -n1; }
# Whether number $1 is below $2, or $2 is empty (nothing kept yet).
below() { [ -z "$2" ] || awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
# The CPU seconds process $1 has used so far (its scheduler run time, to the
# nanosecond), and the process runstat $1 runs (waiting up to 5 s for it to
# start).
cpu_so_far() { awk '{ printf "%.6f", $1 / 1e9 }' "/proc/$1/schedstat" 2>/dev/null; }
child_of() {
  local i pid
  for ((i = 0; i < 250; i++)); do
    pid=$(pgrep -P "$1" | head -n1)
    [ -n "$pid" ] && { echo "$pid"; return 0; }
    sleep 0.02
  done
  return 1
}

# ---------------------------------------------------------------- the files
# Text of CR LF lines of printable characters, each line $2 characters long,
# about $1 bytes, reproducible.
make_text() {
  awk -v total="$1" -v len="$2" 'BEGIN {
    srand(7); n = 0
    while (n < total) {
      s = ""
      for (i = 0; i < len; i++) s = s sprintf("%c", 33 + int(rand() * 94))
      printf "%s\r\n", s; n += len + 2
    }
  }'
}
say "making the files"
make_text 1048576 60 >"$work/1mb.txt"  # 62-byte lines, as in the figures
file_bytes=$(wc -c <"$work/1mb.txt")
file_lines=$(grep -c . "$work/1mb.txt")
big_mb=100
[ "$quick" = 1 ] && big_mb=10
make_text 1048576 250 >"$work/block.txt"  # the big file in long lines: fewer frames, same size
for ((i = 0; i < big_mb; i++)); do cat "$work/block.txt"; done >"$work/big.txt"
big_bytes=$(wc -c <"$work/big.txt")

# ---------------------------------------------------------------- runners
# Starts a linepeer on its own pty (--master); sets peer_pid and peer_pty.
# $1 output file, the rest its arguments before --master; its standard input
# is $peer_stdin when set.
start_master_peer() {
  local out=$1
  shift
  "${pin_peer[@]}" "$linepeer" "$@" --master <"${peer_stdin:-/dev/null}" >"$out" 2>"$out.err" &
  peer_pid=$!
  started+=("$peer_pid")
  wait_for_text "^PTY " "$out" 50 || die "linepeer $* did not start: $(cat "$out.err")"
  peer_pty=$(sed -n 's/^PTY //p' "$out")
}

# Starts a cable (nullmodem --stats plus $2...) with its output in $1; sets
# cable_pid, end_a, end_b.
start_cable() {
  local out=$1
  shift
  "$nullmodem" --stats "$@" >"$out" 2>"$out.err" </dev/null &
  cable_pid=$!
  started+=("$cable_pid")
  wait_for_text "^B " "$out" 50 || die "nullmodem did not start: $(cat "$out.err")"
  end_a=$(sed -n 's/^A //p' "$out")
  end_b=$(sed -n 's/^B //p' "$out")
}

# Ends the cable $1 whose output is in $2; sets cable_span (the seconds from
# the first byte it passed to the last), cable_bytes (both ways) and
# cable_a_to_b (the seconds from the first byte side A sent to the last
# byte side B sent), and cable_check: "intact" when in both directions it
# passed every byte it read, unchanged (the hashes agree), "changed" when it
# passed as many as it read but not the same bytes (a cable without faults
# must never do that: the run stops), else "held N" (N bytes read and not
# passed when it was stopped).
stop_cable() {
  kill -TERM "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  cable_check=$(awk '$2 == "bytes" {
      if ($9 == $3 && $11 != $13) changed = 1
      held += $9 - $3
    }
    END { print changed ? "changed" : held == 0 ? "intact" : "held " held }' "$2")
  [ "$cable_check" != changed ] || die "the cable changed bytes it was not asked to: $(cat "$2")"
  read -r cable_span cable_bytes cable_a_to_b < <(awk '$2 == "bytes" && $3 > 0 {
         bytes += $3
         if (first == 0 || $5 < first) first = $5
         if ($7 > last) last = $7
         if ($1 == "a2b") firstA = $5
         if ($1 == "b2a") lastB = $7
       }
       END { printf "%.6f %d %.6f\n", last - first, bytes, lastB - firstA }' "$2")
}

# Runs tavro in directory $1 (its settings there too) under runstat, stats
# to $2, log to $1/log, with the arguments $3...; TAVRO_COM1 from $port.
# The front-end is the console unless $ui says otherwise; with $pty set it
# runs full screen on a pty of that size. It runs on the program's CPU (a
# direct run).
run_tavro() {
  local dir=$1 stat=$2
  shift 2
  mkdir -p "$dir"
  local pty_args=()
  [ -n "${pty:-}" ] && pty_args=(--pty "$pty")
  (cd "$dir" && TAVRO_DIR="$dir" TAVRO_UI="${ui:-console}" TAVRO_COM1="$port" TERM=xterm \
    exec "$runstat" "$stat" --limit "$limit" "${pty_args[@]}" -- "${pin_program[@]}" "$tavro" "$@" \
    >"$dir/log" 2>&1 </dev/null)
}
# The same in the background, on the console; sets tavro_pid. On the
# program's CPU only with $direct set to 1 (cable runs are left to the
# scheduler).
run_tavro_bg() {
  local dir=$1 stat=$2
  shift 2
  mkdir -p "$dir"
  local pin_args=()
  [ "${direct:-0}" = 1 ] && pin_args=("${pin_program[@]}")
  (cd "$dir" && TAVRO_DIR="$dir" TAVRO_UI=console TAVRO_COM1="$port" \
    exec "$runstat" "$stat" --limit "$limit" -- "${pin_args[@]}" "$tavro" "$@" \
    >"$dir/log" 2>&1 </dev/null) &
  tavro_pid=$!
  started+=("$tavro_pid")
}

# ---------------------------------------------------------------- each side
# Makes one measurement $repeat times, the fastest run counting. $1 is a
# function making one run in a fresh directory (its $1) with the rest of the
# arguments; it sets run_seconds, the program's time (its runstat file is
# tavro.stat there), and pair_seconds when it timed the C pair too. Sets
# best_seconds with best_cpu and best_rss of that run, and
# best_pair_seconds with best_pair_cpu, the CPU of the C peer that stands in
# for the program (its runstat file is c.stat), empty when no run timed the
# C pair; best_poll_seconds and best_poll_cpu the same for the C receiver
# that waits in poll() (cpoll.stat), when the run timed one.
fastest_of() {
  local once=$1 r d
  shift
  best_seconds=""
  best_pair_seconds=""
  best_poll_seconds=""
  for ((r = 0; r < repeat; r++)); do
    d="$work/run-$r-$RANDOM"
    mkdir -p "$d"
    pair_seconds=""
    poll_seconds=""
    "$once" "$d" "$@"
    if below "$run_seconds" "$best_seconds"; then
      best_seconds=$run_seconds
      best_cpu=$(cpu_of "$d/tavro.stat")
      best_rss=$(stat_field "$d/tavro.stat" maxrss_kb)
    fi
    if [ -n "${poll_seconds:-}" ] && below "$poll_seconds" "$best_poll_seconds"; then
      best_poll_seconds=$poll_seconds
      best_poll_cpu=$(cpu_of "$d/cpoll.stat")
    fi
    if [ -n "$pair_seconds" ] && below "$pair_seconds" "$best_pair_seconds"; then
      best_pair_seconds=$pair_seconds
      best_pair_cpu=$(cpu_of "$d/c.stat")
    fi
    rm -rf "$d"
  done
}

# One run of the transmitting program against the C ACK peer over a direct
# pty pair, in directory $1, the program's extra options $2...; without
# extra options also the C ping-pong pair (the C sender against the same
# peer). Front-end as run_tavro takes it.
transmit_once() {
  local d=$1
  local file=${tx_file:-$work/1mb.txt}
  shift
  cp "$file" "$d/data.txt"
  start_master_peer "$d/ack.out" ack
  port=$peer_pty run_tavro "$d" "$d/tavro.stat" data.txt /p1 /x "$@"
  wait "$peer_pid" 2>/dev/null
  [ "$(peer_lines "$d/ack.out")" = "${tx_lines:-$file_lines}" ] ||
    die "the transmit against the C ACK peer failed: $(tail -n3 "$d/log")"
  run_seconds=$(peer_seconds "$d/ack.out")
  [ $# -eq 0 ] || return 0
  start_master_peer "$d/ack2.out" ack
  "$runstat" "$d/c.stat" -- "${pin_program[@]}" "$linepeer" send "$file" --device "$peer_pty" \
    >"$d/send.out" 2>&1 ||
    die "the C ping-pong failed: $(cat "$d/send.out")"
  wait "$peer_pid" 2>/dev/null
  pair_seconds=$(peer_seconds "$d/ack2.out")
}

# The C sender, on its own pty, sends file $2 to a receiver on that pty; its
# output goes to $1 (and $1.err). $3... starts the receiver in the
# background with the pty in $peer_pty, sets receiver_pid and returns once
# the receiver waits for the file; the sender starts then.
send_to_receiver() {
  local out=$1 file=$2
  shift 2
  # The sender starts on a byte through a fifo.
  mkfifo "$out.go"
  exec 3<>"$out.go"
  peer_stdin="$out.go" start_master_peer "$out" send "$file" --wait-go
  "$@"
  echo go >&3
  exec 3>&-
  wait "$peer_pid" || die "the C sender failed: $(cat "$out.err")"
  wait "$receiver_pid"
}
# The receiving program in directory $1, as send_to_receiver starts it.
start_tavro_receiver() {
  direct=1 port=$peer_pty run_tavro_bg "$1" "$1/tavro.stat" data.txt /p1r /x
  receiver_pid=$tavro_pid
  wait_for_text "Waiting for" "$1/log" 100 || die "the receiver did not start: $(cat "$1/log")"
}
# The C receiver, storing each line before its ACK, writing file $1; its
# runstat file is c.stat beside it (cpoll.stat with $2 --poll: the receiver
# that waits in poll() before each read).
start_c_receiver() {
  local stat=c.stat
  [ "${2:-}" = --poll ] && stat=cpoll.stat
  "$runstat" "$(dirname "$1")/$stat" -- "${pin_program[@]}" "$linepeer" recv "$1" --device "$peer_pty" \
    ${2:+"$2"} \
    >"$1.out" 2>&1 &
  receiver_pid=$!
  started+=("$receiver_pid")
  wait_for_text "^READY" "$1.out" 100 || die "the C receiver did not start: $(cat "$1.out")"
}

# One run of the receiving program against the C sender over a direct pty
# pair, in directory $1, the file $2; unless $3 is "alone" also the C
# receiver against the same sender, blocking in read() and waiting in poll().
receive_once() {
  local d=$1 file=$2 alone=${3:-}
  send_to_receiver "$d/send.out" "$file" start_tavro_receiver "$d"
  cmp -s "$file" "$d/data.txt" || die "the received file differs"
  run_seconds=$(peer_seconds "$d/send.out")
  [ "$alone" != alone ] || return 0
  send_to_receiver "$d/send2.out" "$file" start_c_receiver "$d/c.txt"
  cmp -s "$file" "$d/c.txt" || die "the C receiver's file differs"
  pair_seconds=$(peer_seconds "$d/send2.out")
  send_to_receiver "$d/send3.out" "$file" start_c_receiver "$d/p.txt" --poll
  cmp -s "$file" "$d/p.txt" || die "the polling C receiver's file differs"
  poll_seconds=$(peer_seconds "$d/send3.out")
}

# ---------------------------------------------------------------- cable pairs
# A pair over a cable, in phases so that many can run at once. Each pair has
# a directory $1 and a kind $2: "tavro" (two copies of the program), "c"
# (linepeer recv and send) or "cpoll" (the same, the receiver waiting in
# poll() before each read). $3 is the file, $4... the cable's options.
pair_start() {
  local d=$1 kind=$2 file=$3
  shift 3
  mkdir -p "$d/rx" "$d/tx"
  cp "$file" "$d/tx/data.txt"
  start_cable "$d/cable.out" "$@"
  echo "$cable_pid" >"$d/cable.pid"
  echo "$end_b" >"$d/end_b"
  if [ "$kind" = tavro ]; then
    port=$end_a run_tavro_bg "$d/rx" "$d/rx.stat" data.txt /p1r /x ${tavro_rate:+/b$tavro_rate}
    echo "$tavro_pid" >"$d/rx.pid"
  else
    local wait_in=()
    [ "$kind" = cpoll ] && wait_in=(--poll)
    "$runstat" "$d/rx.stat" -- "$linepeer" recv "$d/rx/data.txt" --device "$end_a" "${wait_in[@]}" \
      >"$d/rx.out" 2>&1 &
    echo $! >"$d/rx.pid"
    started+=("$!")
  fi
}
# Once the receiver waits, notes in rx.ready the CPU it has used to get
# there, so that pair_finish can tell what receiving itself cost.
pair_ready() {
  local d=$1 kind=$2 rx
  if [ "$kind" = tavro ]; then
    wait_for_text "Waiting for" "$d/rx/log" 100 || die "a receiver did not start: $(cat "$d/rx/log")"
  fi
  rx=$(child_of "$(cat "$d/rx.pid")") || die "a receiver did not start ($d)"
  if [ "$kind" != tavro ]; then
    wait_for_text "^READY" "$d/rx.out" 100 || die "a C receiver did not start: $(cat "$d/rx.out")"
  fi
  cpu_so_far "$rx" >"$d/rx.ready"
}
pair_go() {
  local d=$1 kind=$2
  if [ "$kind" = tavro ]; then
    port=$(cat "$d/end_b") run_tavro_bg "$d/tx" "$d/tx.stat" data.txt /p1 /x \
      ${tavro_rate:+/b$tavro_rate}
    echo "$tavro_pid" >"$d/tx.pid"
  else
    "$linepeer" send "$d/tx/data.txt" --device "$(cat "$d/end_b")" >"$d/tx.out" 2>&1 &
    echo $! >"$d/tx.pid"
    started+=("$!")
  fi
}
# Waits for the pair's end; sets cable_span and cable_bytes from its cable,
# and rx_busy, the receiver's CPU from the moment it waited to its end, in
# % of a core over the cable's span.
pair_finish() {
  local d=$1
  wait "$(cat "$d/tx.pid")" 2>/dev/null
  local tx_status=$?
  wait "$(cat "$d/rx.pid")" 2>/dev/null
  local rx_status=$?
  stop_cable "$(cat "$d/cable.pid")" "$d/cable.out"
  if ! cmp -s "$d/tx/data.txt" "$d/rx/data.txt"; then
    # Say who lost the bytes: the cable (it read what it did not pass) or a
    # peer (the cable passed all it read, unchanged).
    local who="the cable $cable_check"
    [ "$cable_check" = intact ] && who="the cable passed every byte it read unchanged: a peer lost or changed them"
    die "a file arrived different over the cable ($d; $who; sender exit $tx_status: $(tail -n2 "$d/tx.out" "$d/tx/log" 2>/dev/null | tr '\n' ' '); receiver exit $rx_status: $(tail -n2 "$d/rx.out" "$d/rx/log" 2>/dev/null | tr '\n' ' '))"
  fi
  rx_busy=$(calc "100 * ($(cpu_of "$d/rx.stat") - $(cat "$d/rx.ready" 2>/dev/null || echo 0)) / $cable_span" 2)
}
# One pair from start to end; sets cable_span and cable_bytes.
pair_run() {
  pair_start "$@"
  pair_ready "$1" "$2"
  pair_go "$1" "$2"
  pair_finish "$1"
}

# ================================================================ runs
results="$work/results"
: >"$results"
row() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$results"; }

say "each side against the C peers over a direct pty pair (1 MB, 62-byte lines, best of $repeat)"
fastest_of transmit_once
tx_seconds=$best_seconds
pingpong_seconds=$best_pair_seconds
tx_cpu_plain=$best_cpu
tx_rss_plain=$best_rss
c_tx_cpu=$best_pair_cpu
fastest_of receive_once "$work/1mb.txt"
rx_seconds=$best_seconds
crecv_seconds=$best_pair_seconds
cpoll_seconds=$best_poll_seconds
c_poll_cpu=$best_poll_cpu
small_rx_cpu=$best_cpu
small_rx_rss=$best_rss
c_rx_cpu=$best_pair_cpu
tx_share=$(calc "$pingpong_seconds / $tx_seconds")
rx_share=$(calc "$crecv_seconds / $rx_seconds")
mb=$(calc "$file_bytes / 1048576" 6)

printf '\n== Each side against C peers, direct pty pair, %d lines of 62 bytes (%s bytes), best of %d\n' \
  "$file_lines" "$file_bytes" "$repeat"
if [ "${#pin_program[@]}" -gt 0 ]; then
  echo "the program (or the C peer in its place) on CPU ${pin_program[2]}, its peer on CPU ${pin_peer[2]}"
fi
printf '%-46s %10s %10s\n' "pair" "seconds" "lines/s"
for r in "C sender + C ACK peer (ping-pong):$pingpong_seconds" "tavro transmitting + C ACK peer:$tx_seconds" \
  "C sender + C receiver storing each line:$crecv_seconds" \
  "C sender + the same, waiting in poll():$cpoll_seconds" "C sender + tavro receiving:$rx_seconds"; do
  printf '%-46s %10.3f %10.0f\n' "${r%%:*}" "${r##*:}" "$(calc "$file_lines / ${r##*:}" 1)"
done
row "transmitting tavro against a C ACK peer, share of a C ping-pong" "$tx_share" ">= 0.9"
row "receiving tavro against a C sender, share of a C receiver that stores each line" "$rx_share" ">= 0.9"
row "  the same, share of that C receiver waiting in poll() before each read" \
  "$(calc "$cpoll_seconds / $rx_seconds")" "-"

# The same two measurements for other line lengths: short lines weigh the
# cost of a frame, long ones the cost of a byte. The files are smaller for
# short lines (many frames) and larger for long ones, a second or so each.
say "each side against the C peers at 8, 1000 and 8192-byte lines"
lengths_table="$work/lengths"
printf '%s %s %s %s %s %s %s\n' 62 "$tx_share" "$rx_share" "$(calc "$tx_cpu_plain / $mb")" \
  "$(calc "$c_tx_cpu / $mb")" "$(calc "$small_rx_cpu / $mb")" "$(calc "$c_rx_cpu / $mb")" >"$lengths_table"
for len in 8 1000 8192; do
  case $len in
    8) size=$((quick ? 131072 : 262144)) ;;
    1000) size=$((quick ? 1048576 : 2097152)) ;;
    *) size=$((quick ? 2097152 : 4194304)) ;;
  esac
  make_text "$size" $((len - 2)) >"$work/len-$len.txt"
  len_mb=$(calc "$(wc -c <"$work/len-$len.txt") / 1048576" 6)
  tx_file="$work/len-$len.txt" tx_lines=$(grep -c . "$work/len-$len.txt") fastest_of transmit_once
  l_tx=$(calc "$best_pair_seconds / $best_seconds")
  l_tx_cpu=$(calc "$best_cpu / $len_mb")
  l_ctx_cpu=$(calc "$best_pair_cpu / $len_mb")
  fastest_of receive_once "$work/len-$len.txt"
  printf '%s %s %s %s %s %s %s\n' "$len" "$l_tx" "$(calc "$best_pair_seconds / $best_seconds")" \
    "$l_tx_cpu" "$l_ctx_cpu" "$(calc "$best_cpu / $len_mb")" "$(calc "$best_pair_cpu / $len_mb")" \
    >>"$lengths_table"
done
printf '\n== Each side against C peers by line length (bytes with CR LF), direct pty pair, best of %d\n' "$repeat"
printf '%-8s %10s %10s %12s %12s %8s %12s %12s %8s\n' "line" "tx share" "rx share" "tx CPU s/MB" \
  "C sender" "ratio" "rx CPU s/MB" "C receiver" "ratio"
sort -n "$lengths_table" | while read -r len txs rxs txc ctxc rxc crxc; do
  printf '%-8s %10.3f %10.3f %12.3f %12.3f %8.2f %12.3f %12.3f %8.2f\n' "$len" "$txs" "$rxs" "$txc" \
    "$ctxc" "$(calc "$txc / $ctxc")" "$rxc" "$crxc" "$(calc "$rxc / $crxc")"
done
echo "share: the C pair's seconds over the program's; ratio: the program's CPU per MB over the C peer's"
row "send / receive share of the C peers at 8 / 62 / 1000 / 8192-byte lines" \
  "$(sort -n "$lengths_table" | awk '{ printf "%s%.3f/%.3f", (NR > 1 ? "  " : ""), $2, $3 }')" ">= 0.97 each"
row "CPU per MB against the C peers, send / receive, 8 / 62 / 1000 / 8192" \
  "$(sort -n "$lengths_table" | awk '{ printf "%s%.2f/%.2f", (NR > 1 ? "  " : ""), $4 / $5, $6 / $7 }')" "<= 1.15 each"

# Start-up and exit: a file of one line, from exec to the end of the process
# (the first frame on the wire, its answer, the end-of-file frame, exit),
# against the C sender doing the same; the runs take turns. Every run of the
# program uses the same settings directory, so from the second run on it
# finds its settings file there, as it does on a user's machine (the first
# run creates it).
say "start-up and exit: a one-line file, the program against the C sender"
printf 'one line\r\n' >"$work/one.txt"
mkdir -p "$work/startup"
startup_once() {
  local d=$1
  cp "$work/one.txt" "$work/startup/data.txt"
  start_master_peer "$d/ack.out" ack
  port=$peer_pty run_tavro "$work/startup" "$d/tavro.stat" data.txt /p1 /x
  wait "$peer_pid" 2>/dev/null
  [ "$(peer_lines "$d/ack.out")" = 1 ] ||
    die "the one-line transmit failed: $(tail -n3 "$work/startup/log")"
  run_seconds=$(stat_field "$d/tavro.stat" wall)
  start_master_peer "$d/ack2.out" ack
  "$runstat" "$d/c.stat" -- "${pin_program[@]}" "$linepeer" send "$work/one.txt" --device "$peer_pty" \
    >"$d/send.out" 2>&1 || die "the C one-line send failed: $(cat "$d/send.out")"
  wait "$peer_pid" 2>/dev/null
  pair_seconds=$(stat_field "$d/c.stat" wall)
}
saved_repeat=$repeat
repeat=$((quick ? 5 : 20))
fastest_of startup_once
repeat=$saved_repeat
printf '\n== Start-up to exit with a one-line file (exec, first frame, answers, exit), best of %d\n' \
  "$((quick ? 5 : 20))"
printf '%-30s %10.2f ms\n' "tavro /p1 /x" "$(calc "$best_seconds * 1000")" "C sender" \
  "$(calc "$best_pair_seconds * 1000")"
startup_ratio=$(calc "$best_seconds / $best_pair_seconds" 2)
row "start-up to exit with a one-line file, against the C sender (ms)" \
  "$(calc "$best_seconds * 1000" 2) (C $(calc "$best_pair_seconds * 1000" 2)), ratio $startup_ratio" "<= 1.5"

say "the full-screen front-end against the console (transmitting, /e and /s)"
# The four runs take turns, so that a change in the machine's load between
# them weighs on all alike; the fastest of each counts.
console_e=""
console_s=""
terminal_e=""
terminal_s=""
saved_repeat=$repeat
repeat=1
for ((k = 0; k < saved_repeat; k++)); do
  ui=console fastest_of transmit_once /e
  below "$best_seconds" "$console_e" && console_e=$best_seconds
  ui=terminal pty=80x24 fastest_of transmit_once /e
  below "$best_seconds" "$terminal_e" && terminal_e=$best_seconds
  ui=console fastest_of transmit_once /s
  below "$best_seconds" "$console_s" && console_s=$best_seconds
  ui=terminal pty=80x24 fastest_of transmit_once /s
  below "$best_seconds" "$terminal_s" && terminal_s=$best_seconds
done
repeat=$saved_repeat
printf '\n== Full-screen front-end (80x24 pty) against the console, transmitting the same file\n'
printf '%-10s %12s %12s %10s\n' "option" "console s" "full s" "share"
printf '%-10s %12.3f %12.3f %10.3f\n' "/e" "$console_e" "$terminal_e" "$(calc "$console_e / $terminal_e")"
printf '%-10s %12.3f %12.3f %10.3f\n' "/s" "$console_s" "$terminal_s" "$(calc "$console_s / $terminal_s")"
row "full-screen front-end with /e, speed against the console" "$(calc "$console_e / $terminal_e")" ">= 0.95"
row "full-screen front-end with /s, speed against the console" "$(calc "$console_s / $terminal_s")" ">= 0.95"

say "paced lines: two copies of the program and the C pair over the same cable"
paced_seconds=2
paced_repeat=$(((repeat + 1) / 2))
[ "$paced_repeat" -le 3 ] || paced_repeat=3
[ "$quick" = 1 ] && paced_seconds=1
have_lrzsz=0
command -v sz >/dev/null && command -v rz >/dev/null && have_lrzsz=1
printf '\n== Paced cable (nullmodem --rate R: a real line, no idle credit), 62-byte lines, about %s s a run, best of %d\n' \
  "$paced_seconds" "$paced_repeat"
printf '%-8s %8s %12s %12s %10s %12s %12s %10s %10s' "rate" "lines" "tavro s" "C pair s" "share" \
  "tavro/bound" "C/bound" "rx CPU %" "C rx %"
[ "$have_lrzsz" = 1 ] && printf ' %14s' "sz/rz of line"
printf '\n'
paced_worst=""
for rate in 9600 19200 38400 57600 115200 460800; do
  lines=$(calc "$rate * $paced_seconds / 630" 0)
  head -n "$lines" "$work/1mb.txt" >"$work/paced.txt"
  # The copies set the rate on their ports; the cable paces at the same
  # fixed rate, so the C pair, which sets none, meets the same line.
  t_span=""
  c_span=""
  for ((r = 0; r < paced_repeat; r++)); do
    tavro_rate=$rate
    pair_run "$work/paced-t-$rate-$r" tavro "$work/paced.txt" --rate "$rate"
    if below "$cable_span" "$t_span"; then
      t_span=$cable_span
      t_bytes=$cable_bytes
      t_rx_busy=$rx_busy
    fi
    tavro_rate=""
    pair_run "$work/paced-c-$rate-$r" c "$work/paced.txt" --rate "$rate"
    if below "$cable_span" "$c_span"; then
      c_span=$cable_span
      c_bytes=$cable_bytes
      c_rx_busy=$rx_busy
    fi
    rm -rf "$work/paced-t-$rate-$r" "$work/paced-c-$rate-$r"
  done
  bound_t=$(calc "$t_bytes * 10 / $rate" 6)
  bound_c=$(calc "$c_bytes * 10 / $rate" 6)
  share=$(calc "$c_span / $t_span")
  printf '%-8s %8d %12.3f %12.3f %10.3f %12.3f %12.3f %10.2f %10.2f' "$rate" "$lines" "$t_span" \
    "$c_span" "$share" "$(calc "$bound_t / $t_span")" "$(calc "$bound_c / $c_span")" "$t_rx_busy" \
    "$c_rx_busy"
  if [ "$have_lrzsz" = 1 ]; then
    d="$work/paced-z-$rate"
    mkdir -p "$d/rx"
    start_cable "$d/cable.out" --rate "$rate"
    # sz first: its request waits in the cable until rz starts and answers;
    # the run counts from that answer to the last byte sz sends (rz may go
    # on asking for a closing word it missed).
    (cd "$work" && exec timeout "$limit" sz paced.txt <"$end_b" >"$end_b" 2>/dev/null) &
    zs=$!
    started+=("$zs")
    sleep 0.3
    (cd "$d/rx" && exec timeout "$limit" rz -y <"$end_a" >"$end_a" 2>/dev/null) &
    zr=$!
    started+=("$zr")
    wait "$zs"
    # sz ends once rz has confirmed the file; rz may wait on for sz's last word.
    for ((i = 0; i < 10; i++)); do kill -0 "$zr" 2>/dev/null || break; sleep 0.1; done
    kill "$zr" 2>/dev/null
    wait "$zr" 2>/dev/null
    stop_cable "$cable_pid" "$d/cable.out"
    z_span=$cable_a_to_b
    if cmp -s "$work/paced.txt" "$d/rx/paced.txt"; then
      printf ' %14.3f' "$(calc "$(wc -c <"$work/paced.txt") * 10 / $rate / $z_span")"
    else
      printf ' %14s' "failed"
    fi
  fi
  printf '\n'
  [ "$rate" = 38400 ] && paced_rx_38400="$t_rx_busy (C receiver $c_rx_busy)"
  paced_cpu_list="${paced_cpu_list:+$paced_cpu_list / }$(calc "$t_rx_busy / ($c_rx_busy > 0 ? $c_rx_busy : 0.01)" 2)"
  paced_list="${paced_list:+$paced_list / }$share"
  if below "$share" "$paced_worst"; then
    paced_worst=$share
  fi
  rm -rf "$work/paced-z-$rate"
done
echo "share: the C pair's seconds over the program's; bound: data + CR + sum out and the answer back at 10 bits a byte"
echo "rx CPU %: the receiver's CPU from the moment it waits for the file to its end, over the run's span"
[ "$have_lrzsz" = 1 ] && echo "sz/rz: the file's bytes at 10 bits a byte over the line rate (a streaming protocol)"

# The cable above hands each byte over the moment it has crossed, so a
# receiver wakes once a byte. A UART hands its receive FIFO over when it
# holds 8 bytes (the trigger level Linux sets on a 16550A) or after four
# quiet byte times; the same transfer at 38400 over such a cable shows what a
# receiver costs on a real port, for the program and for the C receiver.
say "receiving at 38400: a byte at a time, and through an 8-byte receive FIFO"
fifo_rate=38400
fifo_seconds=$((quick ? 2 : 4))
head -n "$(calc "$fifo_rate * $fifo_seconds / 630" 0)" "$work/1mb.txt" >"$work/fifo.txt"
printf '\n== Receiving at %d bit/s for about %d s: the receiver'"'"'s CPU while the lines arrive, %% of a core, best of %d\n' \
  "$fifo_rate" "$fifo_seconds" "$paced_repeat"
printf '%-44s %12s %12s %12s\n' "cable" "tavro" "C receiver" "C, poll()"
for fifo in 1 8; do
  t_best=""
  c_best=""
  p_best=""
  for ((r = 0; r < paced_repeat; r++)); do
    tavro_rate=$fifo_rate
    pair_run "$work/fifo-t-$fifo-$r" tavro "$work/fifo.txt" --rate "$fifo_rate" --fifo "$fifo"
    below "$rx_busy" "$t_best" && t_best=$rx_busy
    tavro_rate=""
    pair_run "$work/fifo-c-$fifo-$r" c "$work/fifo.txt" --rate "$fifo_rate" --fifo "$fifo"
    below "$rx_busy" "$c_best" && c_best=$rx_busy
    pair_run "$work/fifo-p-$fifo-$r" cpoll "$work/fifo.txt" --rate "$fifo_rate" --fifo "$fifo"
    below "$rx_busy" "$p_best" && p_best=$rx_busy
    rm -rf "$work/fifo-t-$fifo-$r" "$work/fifo-c-$fifo-$r" "$work/fifo-p-$fifo-$r"
  done
  if [ "$fifo" = 1 ]; then
    name="each byte as it crosses (nullmodem --rate)"
  else
    name="8-byte receive FIFO (nullmodem --fifo 8)"
    fifo_rx="$t_best (C $c_best, poll() $p_best)"
  fi
  printf '%-44s %12.2f %12.2f %12.2f\n' "$name" "$t_best" "$c_best" "$p_best"
done
row "paced 9600 / 19200 / 38400 / 57600 / 115200 / 460800, share of a C stop-and-wait pair" "$paced_list" ">= 0.99 each"
row "paced receiver CPU against the C receiver, the same rates" "$paced_cpu_list" "<= 1.15 each"
row "paced receiver CPU at 38400, % of a core, a byte at a time" "$paced_rx_38400" "< 1"
row "paced receiver CPU at 38400, % of a core, through an 8-byte receive FIFO" "$fifo_rx" "< 1"

# A USB adapter's latency timer holds each byte before the host sees it: a
# stop-and-wait exchange then pays it twice a frame (the frame's last bytes,
# the answer). Two copies of the program against the C pair over a cable
# paced at 115200 with that latency, beside the protocol's bound: the bytes
# at 10 bits each plus twice the latency a frame.
say "a turnaround: 62-byte lines at 115200 over a cable with 0, 1 and 16 ms latency"
lat_rate=115200
lat_lines=$((quick ? 60 : 150))
head -n "$lat_lines" "$work/1mb.txt" >"$work/latency.txt"
printf '\n== Turnaround (nullmodem --rate %d --latency MS), %d lines of 62 bytes, best of %d\n' \
  "$lat_rate" "$lat_lines" "$paced_repeat"
printf '%-10s %12s %12s %10s %12s %12s\n' "latency" "tavro s" "C pair s" "share" "tavro/bound" "C/bound"
latency_list=""
for latency in 0 1 16; do
  t_span=""
  c_span=""
  for ((r = 0; r < paced_repeat; r++)); do
    tavro_rate=$lat_rate
    pair_run "$work/lat-t-$latency-$r" tavro "$work/latency.txt" --rate "$lat_rate" --latency "$latency"
    if below "$cable_span" "$t_span"; then
      t_span=$cable_span
      t_bytes=$cable_bytes
    fi
    tavro_rate=""
    pair_run "$work/lat-c-$latency-$r" c "$work/latency.txt" --rate "$lat_rate" --latency "$latency"
    if below "$cable_span" "$c_span"; then
      c_span=$cable_span
      c_bytes=$cable_bytes
    fi
    rm -rf "$work/lat-t-$latency-$r" "$work/lat-c-$latency-$r"
  done
  # Frames: the lines and the end-of-file frame; the first frame's latency
  # is outside the cable's span (it counts from the first byte passed).
  frames=$((lat_lines + 1))
  bound_t=$(calc "$t_bytes * 10 / $lat_rate + ($frames * 2 - 1) * $latency / 1000" 6)
  bound_c=$(calc "$c_bytes * 10 / $lat_rate + ($frames * 2 - 1) * $latency / 1000" 6)
  share=$(calc "$c_span / $t_span")
  printf '%-10s %12.3f %12.3f %10.3f %12.3f %12.3f\n' "$latency ms" "$t_span" "$c_span" "$share" \
    "$(calc "$bound_t / $t_span")" "$(calc "$bound_c / $c_span")"
  latency_list="${latency_list:+$latency_list / }$share (bound $(calc "$bound_t / $t_span"))"
done
echo "bound: the bytes both ways at 10 bits a byte and the latency twice a frame"
row "paced 115200 with 0 / 1 / 16 ms turnaround, share of the C pair (share of the bound)" \
  "$latency_list" ">= 0.99 each"

say "wake-ups while idle"
idle_seconds=10
[ "$quick" = 1 ] && idle_seconds=3
# Context switches of every thread of process $1 (each wait that slept, and
# each time it was put off the processor).
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Starts the program with $@ (console; full screen on an 80x24 pty when
# $full is set), waits for text $1 in its log, samples for idle_seconds;
# sets idle_wakeups (a second) and idle_cpu (% of a core).
idle_sample() {
  local ready=$1
  shift
  local d="$work/idle-$RANDOM" pid
  mkdir -p "$d"
  if [ -n "${full:-}" ]; then
    (cd "$d" && TAVRO_DIR="$d" TAVRO_UI=terminal TAVRO_COM1="$port" TERM=xterm \
      exec "$runstat" "$d/stat" --pty 80x24 -- "$tavro" "$@" >"$d/log" 2>&1 </dev/null) &
    local meter=$!
    started+=("$meter")
    pid=$(child_of "$meter") || die "the full-screen program did not start: $(cat "$d/log")"
  else
    (cd "$d" && TAVRO_DIR="$d" TAVRO_UI=console TAVRO_COM1="$port" exec "$tavro" "$@" \
      >"$d/log" 2>&1 </dev/null) &
    pid=$!
    started+=("$pid")
  fi
  if [ -n "$ready" ]; then
    wait_for_text "$ready" "$d/log" 50 || die "the program did not get ready: $(cat "$d/log")"
  fi
  sleep 1
  local s0 c0 t0 s1 c1 t1
  s0=$(switches "$pid")
  c0=$(ticks "$pid") || die "the program ended: $(cat "$d/log")"
  t0=$(date +%s.%N)
  sleep "$idle_seconds"
  s1=$(switches "$pid")
  c1=$(ticks "$pid") || die "the program ended: $(cat "$d/log")"
  t1=$(date +%s.%N)
  kill -INT "$pid"
  wait "${meter:-$pid}" || die "the program did not end cleanly on SIGINT (exit $?): $(cat "$d/log")"
  read -r idle_wakeups idle_cpu < <(awk -v s0="$s0" -v s1="$s1" -v c0="$c0" -v c1="$c1" \
    -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { w = t1 - t0; printf "%.1f %.2f\n", (s1 - s0) / w, 100 * (c1 - c0) / hz / w }')
}
start_cable "$work/idle-cable.out"
idle_cable=$cable_pid
port=$end_a idle_sample "opened" /p1c
wake_conn=$idle_wakeups
cpu_conn=$idle_cpu
port=$end_a idle_sample ""
wake_none=$idle_wakeups
cpu_none=$idle_cpu
port=$end_a full=1 idle_sample ""
wake_full=$idle_wakeups
cpu_full=$idle_cpu
stop_cable "$idle_cable" "$work/idle-cable.out"
printf '\n== Idle, %s s each (context switches of the process: each wake-up and each preemption)\n' "$idle_seconds"
printf '%-40s %12s %10s\n' "state" "wake-ups/s" "CPU %"
printf '%-40s %12s %10s\n' "connected (/p1c), nothing arriving" "$wake_conn" "$cpu_conn"
printf '%-40s %12s %10s\n' "nothing open (no file, no /c)" "$wake_none" "$cpu_none"
printf '%-40s %12s %10s\n' "nothing open, full screen (80x24 pty)" "$wake_full" "$cpu_full"
row "wake-ups a second while connected and idle" "$wake_conn" "< 5"
row "wake-ups a second with nothing open, console / full screen" "$wake_none / $wake_full" "0"

printf '\n== CPU and memory, unpaced, against the C peers (1 MB: best run above)\n'
big_name="$big_mb MB"
say "peak memory with the $big_name file ($big_bytes bytes, 250-byte lines)"
saved_repeat=$repeat
repeat=1
measure_transmit_big() {
  local d="$work/big-tx"
  mkdir -p "$d"
  cp "$work/big.txt" "$d/data.txt"
  start_master_peer "$d/ack.out" ack
  port=$peer_pty run_tavro "$d" "$d/tavro.stat" data.txt /p1 /x
  wait "$peer_pid" 2>/dev/null
  [ "$(peer_lines "$d/ack.out")" = "$(grep -c . "$work/big.txt")" ] || die "the big transmit failed"
  big_tx_rss=$(stat_field "$d/tavro.stat" maxrss_kb)
  big_tx_cpu=$(cpu_of "$d/tavro.stat")
  rm -rf "$d"
}
measure_transmit_big
fastest_of receive_once "$work/big.txt" alone
big_rx_rss=$best_rss
big_rx_cpu=$best_cpu
repeat=$saved_repeat
big_mib=$(calc "$big_bytes / 1048576" 6)
printf '%-10s %16s %16s %16s %14s %14s\n' "side" "CPU s/MB (1 MB)" "C peer (1 MB)" \
  "CPU s/MB ($big_name)" "RSS 1 MB" "RSS $big_name"
printf '%-10s %16.3f %16.3f %16.3f %11d KB %11d KB\n' "sender" "$(calc "$tx_cpu_plain / $mb")" \
  "$(calc "$c_tx_cpu / $mb")" "$(calc "$big_tx_cpu / $big_mib")" "$tx_rss_plain" "$big_tx_rss"
printf '%-10s %16.3f %16.3f %16.3f %11d KB %11d KB\n' "receiver" "$(calc "$small_rx_cpu / $mb")" \
  "$(calc "$c_rx_cpu / $mb")" "$(calc "$big_rx_cpu / $big_mib")" "$small_rx_rss" "$big_rx_rss"
echo "C peer: the C sender of the ping-pong and the C receiver storing each line, in the same runs;"
printf 'the C receiver waiting in poll() before each read: %.3f s/MB\n' "$(calc "$c_poll_cpu / $mb")"
row "CPU per MB unpaced, 62-byte lines, sender / receiver (s)" \
  "$(calc "$tx_cpu_plain / $mb") / $(calc "$small_rx_cpu / $mb") (C $(calc "$c_tx_cpu / $mb") / $(calc "$c_rx_cpu / $mb"), poll() $(calc "$c_poll_cpu / $mb"))" "<= 0.1 each"
row "CPU per MB unpaced, 250-byte lines, sender / receiver (s)" \
  "$(calc "$big_tx_cpu / $big_mib") / $(calc "$big_rx_cpu / $big_mib")" "<= 0.1 each"
row "peak RSS 1 MB and $big_name, sender / receiver (MB)" \
  "$(calc "$tx_rss_plain / 1024" 1), $(calc "$big_tx_rss / 1024" 1) / $(calc "$small_rx_rss / 1024" 1), $(calc "$big_rx_rss / 1024" 1)" "flat"

say "16 pairs at once"
pairs=16
pair_run "$work/lone" tavro "$work/1mb.txt"
lone_span=$cable_span
rm -rf "$work/lone"
for ((p = 0; p < pairs; p++)); do pair_start "$work/pair-$p" tavro "$work/1mb.txt"; done
for ((p = 0; p < pairs; p++)); do pair_ready "$work/pair-$p" tavro; done
t0=$(date +%s.%N)
for ((p = 0; p < pairs; p++)); do pair_go "$work/pair-$p" tavro; done
spans=()
for ((p = 0; p < pairs; p++)); do
  pair_finish "$work/pair-$p"
  spans+=("$cable_span")
done
t1=$(date +%s.%N)
slowest=$(printf '%s\n' "${spans[@]}" | sort -g | tail -n1)
fastest=$(min_of "${spans[@]}")
wall=$(calc "$t1 - $t0" 3)
printf '\n== %d pairs of the program at once, each over its own unpaced cable, 1 MB each\n' "$pairs"
printf '%-44s %10.3f s\n' "one pair alone" "$lone_span"
printf '%-44s %10.3f s\n' "fastest of the $pairs pairs" "$fastest"
printf '%-44s %10.3f s\n' "slowest of the $pairs pairs" "$slowest"
printf '%-44s %10.3f s\n' "wall time, all $pairs" "$wall"
printf '%-44s %10.0f lines/s\n' "all pairs together" "$(calc "$pairs * $file_lines / $wall" 1)"
printf '%-44s %10.3f\n' "slowest pair's share of a lone pair" "$(calc "$lone_span / $slowest")"
row "16 concurrent pairs (unpaced): all files intact; slowest pair's share of a lone pair" \
  "$(calc "$lone_span / $slowest")" "-"

say "16 pairs at once over paced cables"
crowd_rate=38400
lines=$(calc "$crowd_rate * $paced_seconds / 630" 0)
head -n "$lines" "$work/1mb.txt" >"$work/crowd.txt"
tavro_rate=$crowd_rate
for ((p = 0; p < pairs; p++)); do
  pair_start "$work/crowd-$p" tavro "$work/crowd.txt" --rate "$crowd_rate"
done
for ((p = 0; p < pairs; p++)); do pair_ready "$work/crowd-$p" tavro; done
for ((p = 0; p < pairs; p++)); do pair_go "$work/crowd-$p" tavro; done
worst_bound=""
for ((p = 0; p < pairs; p++)); do
  pair_finish "$work/crowd-$p"
  b=$(calc "$cable_bytes * 10 / $crowd_rate / $cable_span")
  if below "$b" "$worst_bound"; then
    worst_bound=$b
  fi
done
tavro_rate=""
printf '\n== %d pairs at once, each over its own cable paced at %d bit/s, %d lines each\n' "$pairs" \
  "$crowd_rate" "$lines"
printf '%-44s %10.3f\n' "the slowest pair's share of the bound" "$worst_bound"
row "16 concurrent pairs paced at $crowd_rate: the slowest pair's share of the protocol's bound" \
  "$worst_bound" "-"

printf '\n== Summary (this machine: %s cores, %s)\n' "$(nproc)" "$(uname -r)"
awk -F'\t' '{ printf "| %-86s | %-46s | %-12s |\n", $1, $2, $3 }
  BEGIN { printf "| %-86s | %-46s | %-12s |\n", "what", "measured", "goal" }' "$results"
