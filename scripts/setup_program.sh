#!/usr/bin/env bash
# Installs what building the program itself needs (the release preset) from Debian's
# packages: the compiler, CMake, the terminal library, the telnet library, libuuid (the
# ids of the wall's feed) and libinih (the settings file). The sysop needs nothing more.
set -euo pipefail
bash "$(dirname "$0")/install_packages.sh" build-essential cmake pkg-config libncurses-dev libtelnet-dev uuid-dev libinih-dev
