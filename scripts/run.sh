#!/usr/bin/env bash
# Builds Wallnote and starts a local session on the bundled example configuration, in a
# fresh copy of the example folder, so every run starts from the same wall.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup_program.sh"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target wallnote >/dev/null)
run_dir="$root/build/example-run"
rm -rf "$run_dir"
cp -r "$root/examples" "$run_dir"
cd "$run_dir"
exec "$root/build/release/wallnote" wallnote.cfg /L "$@"
