#!/usr/bin/env bash
# Checks that every quoted include follows the layers: program code
# includes only platform/api; each platform folder only the folders below it
# (see platform/CMakeLists.txt); the front-ends only the window system's
# header for them; platform/testing (hooks for tests) never from program code,
# the program's headers or the tools. Prints each include that runs the
# wrong way and exits 1 when there is one. Tests and benchmarks may include
# anything.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The folders a file may include from, by the folder it is in.
allowed_for() {
  local api=platform/api/ base=platform/base/ fe=platform/frontend/frontend.h
  local hooks=platform/testing/platform_testing.h
  local view="platform/winsys/winsys_for_frontends.h platform/winsys/edit_text.h"
  case $1 in
    app/* | ui/* | link/* | protocol/* | resources/*)
      echo "app/ ui/ link/ protocol/ resources/ $api" ;;
    platform/api/*) echo "$api" ;;
    platform/testing/*) echo "platform/" ;;
    platform/base/*) echo "$api $base $hooks" ;;
    platform/frontend/frontend_choice.*) echo "platform/" ;;
    platform/frontend/console/*) echo "$api $base $fe $view platform/frontend/console/" ;;
    platform/frontend/terminal/*) echo "$api $base $fe $view platform/frontend/terminal/" ;;
    platform/frontend/*) echo "$api $base $fe" ;;
    platform/winsys/*) echo "$api $base $fe platform/winsys/ $hooks" ;;
    platform/files/*) echo "$api $base $fe platform/files/ $hooks" ;;
    platform/serial/*) echo "$api $base $fe platform/serial/ $hooks" ;;
    tools/*) echo "$api $base" ;;
    *) echo "" ;;
  esac
}

bad=0
while IFS= read -r file; do
  allowed=$(allowed_for "$file")
  [[ -z $allowed ]] && continue
  while IFS=: read -r line target; do
    ok=0
    for prefix in $allowed; do
      [[ $target == "$prefix"* ]] && ok=1 && break
    done
    if ((!ok)); then
      echo "$file:$line: includes \"$target\" (allowed: $allowed)"
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find app ui link protocol resources platform tools -name '*.cpp' -o -name '*.h' | sort)
if ((bad)); then
  echo "include check: includes against the layers (see scripts/check-includes.sh)"
  exit 1
fi
echo "include check: every include follows the layers"
