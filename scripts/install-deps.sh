#!/usr/bin/env bash
# Installs the Debian packages the build (`install-deps.sh build`) or the
# build and every test (`install-deps.sh`, `install-deps.sh test`) need, when
# run as root; otherwise names the missing ones and fails.
set -euo pipefail

# libncurses-dev holds the wide library the full-screen front-end links
# (libncursesw; Debian's libncursesw-dev was folded into it).
# The desktop front-end's libraries are optional for a build (it is left out
# without them) but part of what the tests cover, with the X server, the key
# sender, the font and the desktop entry checker its tests use.
packages=(cmake g++ make libncurses-dev pkg-config nettle-dev libsdl2-dev libsdl2-ttf-dev libfontconfig-dev)
case "${1:-test}" in
  build) ;;
  test) packages+=(libgtest-dev libgmock-dev tmux clang libclang-rt-dev clang-format strace
    xvfb xdotool fonts-dejavu-core desktop-file-utils) ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
