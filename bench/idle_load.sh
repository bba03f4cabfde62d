#!/usr/bin/env bash
# Processor use of an idle door: runs the built wallnote with the example configuration
# and a local logon in a detached tmux pane, types the logon name, leaves the door waiting
# at its prompt and reads the process's user and system time from /proc before and after.
#
# usage: idle_load.sh [BUILD-DIR] [IDLE-SECONDS] [EXAMPLES-FOLDER]
# Defaults: build/release, 60 seconds, the repository's examples folder.
set -u

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build/release}
idle_s=${2:-60}
examples=$(realpath "${3:-$repo/examples}")
case "$build_dir" in /*) ;; *) build_dir="$repo/$build_dir" ;; esac
binary="$build_dir/wallnote"
start_timeout_s=10

die() { echo "idle_load: $*" >&2; exit 1; }
command -v tmux >/dev/null 2>&1 || die "tmux is not installed"
[ -x "$binary" ] || die "no program at $binary (build it first)"
[ -f "$examples/wallnote.cfg" ] || die "no wallnote.cfg in $examples"

work=$(mktemp -d)
socket="wallnote-idle-$$"
printf 'set -g status off\nset -g default-terminal tmux-256color\n' > "$work/tmux.conf"
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
trap 't kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT

cp -R "$examples"/. "$work"/
cat > "$work/run.sh" <<RUN
#!/bin/sh
cd "$work"
echo \$\$ > "$work/pid"
exec "$binary" wallnote.cfg /L
RUN
chmod +x "$work/run.sh"
t new-session -d -s idle -x 80 -y 25 "$work/run.sh" || die "tmux did not start"

wait_for_text() {  # text
  local end=$((SECONDS + start_timeout_s))
  while [ $SECONDS -lt $end ]; do
    t capture-pane -p -t idle 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  die "\"$1\" did not appear within ${start_timeout_s}s"
}

# user + system time of the process in clock ticks (fields 14 and 15 after the name)
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || die "the door ended before the measurement was over"
  printf '%s\n' "${stat##*) }" | awk '{ print $12 + $13 }'
}

wait_for_text "Please enter your name:"
pid=$(cat "$work/pid")
t send-keys -t idle "Idle Sysop" Enter
sleep 1  # let the door draw its screen and settle at the next prompt
[ -d "/proc/$pid" ] || die "the door ended after the logon"
prompt=$(t capture-pane -p -t idle 2>/dev/null | sed -n '1,23p' | grep -v '^ *$' | tail -n 1 | sed 's/  */ /g')

ticks_per_s=$(getconf CLK_TCK)
before=$(cpu_ticks "$pid") || exit 1
start_ns=$(date +%s%N)
sleep "$idle_s"
after=$(cpu_ticks "$pid") || exit 1
end_ns=$(date +%s%N)

# end it as the sysop would: F9, then SIGTERM if the prompt does not take sysop keys
ended_by=F9
t send-keys -t idle F9
for _ in $(seq 1 100); do [ -d "/proc/$pid" ] || break; sleep 0.05; done
if [ -d "/proc/$pid" ]; then
  ended_by=SIGTERM
  kill -TERM "$pid"
fi

awk -v b="$before" -v a="$after" -v hz="$ticks_per_s" -v s="$start_ns" -v e="$end_ns" -v p="$prompt" -v x="$ended_by" 'BEGIN {
  wall = (e - s) / 1e9; cpu = (a - b) / hz
  printf "idle door: %.3f%% of one core (%d ticks of 1/%d s in %.1f s of wall time)\n", 100 * cpu / wall, a - b, hz, wall
  printf "waiting at: %s; ended by %s\n", p, x
}'
