#!/usr/bin/env bash
# Installs what building the program itself needs (the release preset) from Debian's
# packages: the compiler, CMake, the terminal library and the telnet library. The sysop
# needs nothing more.
set -euo pipefail
bash "$(dirname "$0")/install_packages.sh" build-essential cmake pkg-config libncurses-dev libtelnet-dev libinih-dev
