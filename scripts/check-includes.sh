#!/usr/bin/env bash
# Checks that every include follows the layers of platform/CMakeLists.txt:
# base -> api; the front-end interface -> base; winsys and files -> that
# interface, base; serial -> files, the interface, base; the front-ends ->
# winsys (its header for them), base; at the top the start-up and the choice
# of a front-end. Program code includes only platform/api; platform/testing
# (hooks for tests, built only into test programs) is included from no
# production folder at all. System includes (<...>): program code and
# platform/api only the C and C++ standard library; termios and the
# kernel's serial headers only in platform/serial, the terminal front-end
# (termios.h, for its raw mode), the serial driver's test hooks and the tools
# (the null-modem cable makes ptys); curses only in the terminal front-end;
# SDL and fontconfig only in the desktop front-end. Prints each include that
# runs the wrong way and exits 1 when there is one. Tests and benchmarks may
# include anything.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The folders a file may include from, by the folder it is in.
allowed_for() {
  local api=platform/api/ base=platform/base/ fe=platform/frontend/frontend.h
  local view="platform/winsys/winsys_for_frontends.h platform/winsys/edit_text.h"
  case $1 in
    app/* | ui/* | link/* | protocol/* | resources/*)
      echo "app/ ui/ link/ protocol/ resources/ $api" ;;
    platform/api/*) echo "$api" ;;
    platform/testing/*) echo "platform/api/ platform/base/ platform/frontend/ platform/winsys/ platform/files/ platform/serial/ platform/testing/" ;;
    platform/base/*) echo "$api $base" ;;
    platform/startup/*) echo "$api $base platform/frontend/ platform/winsys/ platform/files/" ;;
    platform/frontend/frontend_choice.*) echo "$api $base platform/frontend/" ;;
    platform/frontend/console/*) echo "$api $base $fe $view platform/frontend/console/" ;;
    platform/frontend/terminal/*) echo "$api $base $fe $view platform/frontend/terminal/" ;;
    # The desktop front-end paints the terminal front-end's cell picture.
    platform/frontend/desktop/*) echo "$api $base $fe $view platform/frontend/desktop/ platform/frontend/terminal/" ;;
    platform/frontend/*) echo "$api $base $fe" ;;
    platform/winsys/*) echo "$api $base $fe platform/winsys/" ;;
    platform/files/*) echo "$api $base $fe platform/files/" ;;
    platform/serial/*) echo "$api $base $fe platform/serial/" ;;
    # The icon writer draws the program's icon as the desktop front-end does.
    tools/png/*) echo "$api $base tools/png/ platform/frontend/desktop/program_icon.h" ;;
    tools/*) echo "$api $base" ;;
    *) echo "" ;;
  esac
}

# The C standard library's headers, which program code may include beside
# the C++ standard library's (names without ".h").
c_standard=" assert.h ctype.h errno.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h
  stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h time.h wchar.h wctype.h "

# Prints why a system include of the file runs against the layers, or nothing.
system_include_fault() {
  local file=$1 target=$2
  case $file in
    app/* | ui/* | link/* | protocol/* | resources/* | platform/api/*)
      if [[ $target == */* || ($target == *.* && $c_standard != *" $target "*) ]]; then
        echo "program code and platform/api include only the standard library"
      fi
      return ;;
  esac
  case $target in
    termios.h)
      case $file in
        platform/serial/* | platform/frontend/terminal/* | platform/testing/* | tools/*) ;;
        *) echo "termios only in platform/serial, platform/frontend/terminal and tools" ;;
      esac ;;
    asm/* | linux/*)
      case $file in
        platform/serial/* | platform/testing/* | tools/*) ;;
        *) echo "the kernel's serial headers only in platform/serial and tools" ;;
      esac ;;
    curses.h | ncurses.h | ncurses/* | ncursesw/* | term.h)
      case $file in
        platform/frontend/terminal/*) ;;
        *) echo "curses only in platform/frontend/terminal" ;;
      esac ;;
    SDL* | fontconfig/*)
      case $file in
        platform/frontend/desktop/*) ;;
        *) echo "SDL and fontconfig only in platform/frontend/desktop" ;;
      esac ;;
  esac
}

bad=0
while IFS= read -r file; do
  allowed=$(allowed_for "$file")
  while IFS=: read -r line target; do
    [[ -z $allowed ]] && break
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
  while IFS=: read -r line target; do
    fault=$(system_include_fault "$file" "$target")
    if [[ -n $fault ]]; then
      echo "$file:$line: includes <$target> ($fault)"
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file" |
             sed 's/^\([0-9]*\):[^<]*<\([^>]*\)>.*/\1:\2/' || true)
done < <(find app ui link protocol resources platform tools -name '*.cpp' -o -name '*.h' | sort)
if ((bad)); then
  echo "include check: includes against the layers (see scripts/check-includes.sh)"
  exit 1
fi
echo "include check: every include follows the layers"
