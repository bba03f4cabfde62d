#!/usr/bin/env bash
# Builds Wallnote and runs every test: the debug build, then the sanitizer build; then builds
# the sysop's release build with clang, warnings as errors; then builds and checks the Debian
# package from the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --workflow --preset ci
cmake --workflow --preset ci-asan
cmake --workflow --preset ci-release-clang
cmake --workflow --preset ci-dev-clang
bash tests/package/package_test.sh
