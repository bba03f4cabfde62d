#!/usr/bin/env bash
# Installs what Wallnote needs to build and test from Debian's packages: what the program
# needs, then GoogleTest, Google Benchmark, tmux and time for the end-to-end and load
# scripts, clang 14 for the clang release build and the fuzz targets, the terminal
# descriptions, faketime and time zones that the host and end-to-end tests use, and the
# callers' programs of the remote end-to-end tests (the telnet client, socat).
set -euo pipefail
here="$(dirname "$0")"
bash "$here/setup_program.sh"
bash "$here/install_packages.sh" libgtest-dev libgmock-dev libbenchmark-dev tmux time clang-14 libclang-rt-14-dev \
  ncurses-base faketime tzdata inetutils-telnet socat
