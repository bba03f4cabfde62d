#!/usr/bin/env bash
# Builds Wallnote and starts a local session on the bundled example configuration, in a
# fresh copy of the example folder, so every run starts from the same wall. The build shows
# its progress, so a first build (about a minute) is not a silent wait.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup_program.sh"
echo "wallnote: configuring the release build in build/release ..."
(cd "$root" && cmake --preset release >/dev/null)
echo "wallnote: building (the first build takes about a minute) ..."
(cd "$root" && cmake --build --preset release --target wallnote)
run_dir="$root/build/example-run"
rm -rf "$run_dir"
cp -r "$root/examples" "$run_dir"
cd "$run_dir"
echo "wallnote: starting a local session in build/example-run"
exec "$root/build/release/wallnote" wallnote.cfg /L "$@"
