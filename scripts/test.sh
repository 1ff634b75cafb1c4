#!/usr/bin/env bash
# Builds everything and runs every test twice: an optimised build (Release,
# -O3, so the optimiser's warnings are seen), then an AddressSanitizer +
# UndefinedBehaviorSanitizer build. Then a clang build with libFuzzer
# (warnings checked with a second compiler) runs each fuzz target for a
# bounded time over its seed corpus. Warnings are errors in all three.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
run_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== optimised build (Release) =="
run_build build -DCMAKE_BUILD_TYPE=Release -DTAVRO_WERROR=ON -DTAVRO_TESTS=ON -DTAVRO_BENCH=ON
echo "== sanitizer build (address, undefined) =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON -DTAVRO_WERROR=ON -DTAVRO_TESTS=ON -DTAVRO_BENCH=ON
echo "== fuzz build (clang, libFuzzer; the fuzz tests only) =="
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DTAVRO_FUZZ=ON -DTAVRO_WERROR=ON -DTAVRO_TESTS=ON
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -L fuzz
