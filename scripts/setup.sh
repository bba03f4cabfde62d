#!/usr/bin/env bash
# Installs what Wallnote needs to build and test from Debian's packages: what the program
# needs, then GoogleTest, Google Benchmark, tmux and time for the end-to-end and load scripts,
# clang 14 for the clang release build and the fuzz targets, clang-tidy 14 for the bound on
# each function's cognitive complexity, the terminal descriptions,
# faketime and time zones that the host and end-to-end tests use, libvterm, the caller's
# terminal of the oracle tests, telnet and socat as callers in the end-to-end tests, the
# FidoNet mail software (crashmail, binkd) that carries InterBBS posts in the end-to-end test,
# chromium, Python's imaging library and a monospace font that show the exported wall's web
# page in its end-to-end tests, Python's feedparser that reads the exported feed in its own,
# what builds and checks the Debian package (dpkg-dev, file, man-db, lintian, and devscripts
# for hardening-check), stress-ng to load every core while the end-to-end scripts are tried
# for flakes, and the callers' terminals of their end-to-end test: xterm and PuTTY on an X
# server of their own (Xvfb, with X's standard fonts), xdotool for their keys, and
# ImageMagick's import for PuTTY's screenshot.
set -euo pipefail
here="$(dirname "$0")"
bash "$here/setup_program.sh"
bash "$here/install_packages.sh" libgtest-dev libgmock-dev libbenchmark-dev tmux time clang-14 libclang-rt-14-dev clang-tidy-14 \
  ncurses-base faketime tzdata libvterm-dev crashmail binkd inetutils-telnet socat \
  chromium python3-pil python3-feedparser fonts-dejavu-core dpkg-dev file man-db lintian devscripts stress-ng \
  xvfb xfonts-base xterm putty xdotool imagemagick
