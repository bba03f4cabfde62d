#!/usr/bin/env bash
# Builds Wallnote and runs every test: the debug build and the bound on its functions'
# cognitive complexity, then the sanitizer build; then builds
# the sysop's release build and the tests with clang, warnings as errors; then builds and
# checks the Debian package from the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# As many tests at once as the machine has processors (CTEST_PARALLEL_LEVEL, when set, wins):
# the tests' waits hold on a busy machine, so a small one only takes longer.
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset ci
# No function above cognitive complexity 25, and none in the composition above 15.
bash tests/complexity/cognitive_complexity.sh build/dev . 25
bash tests/complexity/cognitive_complexity.sh build/dev . 15 src/main.cpp
cmake --workflow --preset ci-asan
cmake --workflow --preset ci-release-clang
cmake --workflow --preset ci-dev-clang
bash tests/package/package_test.sh
