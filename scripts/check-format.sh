#!/usr/bin/env bash
# Checks that every C and C++ source of the tree is formatted as the root's
# .clang-format says: a dry run of clang-format that changes nothing and
# prints each place that differs. Exits 1 when a file is not formatted
# (format it with clang-format -i FILE).
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

if ! command -v clang-format > /dev/null; then
  echo "format check: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(find app ui link protocol resources platform tools tests bench \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
if ! clang-format --dry-run --Werror --style=file "${files[@]}"; then
  echo "format check: files above are not formatted (clang-format -i FILE)"
  exit 1
fi
echo "format check: every source is formatted as .clang-format says"
