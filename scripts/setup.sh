#!/usr/bin/env bash
# Installs what Wallnote needs to build and test from Debian's packages.
set -euo pipefail

# ncurses-base: the terminal descriptions (xterm, linux, rxvt, tmux) the host's key tests use;
# faketime and tzdata: the end-to-end check of a daylight-saving change during a session.
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libncurses-dev ncurses-base tmux time faketime tzdata)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
