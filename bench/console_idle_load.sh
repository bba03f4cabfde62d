#!/usr/bin/env bash
# Processor use of an idle door with the sysop's console attached: runs the built wallnote
# in a detached tmux pane with its caller on that pane's terminal (WALLNOTE_COM1=stdio, a
# DOOR.SYS for a caller on COM1) and WALLNOTE_CONSOLE set, attaches `wallnote --console` in
# a second pane, waits until the console shows the status line, leaves both idle at the
# door's first prompt and reads the user and system time of both processes from /proc
# before and after.
#
# usage: console_idle_load.sh [BUILD-DIR] [IDLE-SECONDS] [EXAMPLES-FOLDER]
# Defaults: build/release, 60 seconds, the repository's examples folder.
set -u

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build/release}
idle_s=${2:-60}
examples=$(realpath "${3:-$repo/examples}")
case "$build_dir" in /*) ;; *) build_dir="$repo/$build_dir" ;; esac
binary="$build_dir/wallnote"
start_timeout_s=10

die() { echo "console_idle_load: $*" >&2; exit 1; }
command -v tmux >/dev/null 2>&1 || die "tmux is not installed"
[ -x "$binary" ] || die "no program at $binary (build it first)"
[ -f "$examples/wallnote.cfg" ] || die "no wallnote.cfg in $examples"

work=$(mktemp -d)
socket="wallnote-console-idle-$$"
printf 'set -g status off\nset -g default-terminal tmux-256color\n' > "$work/tmux.conf"
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
trap 't kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT

cp -R "$examples"/. "$work"/
printf '%s\r\n' COM1: 38400 "" 0 "" "" "" "" "" "Idle Caller" "" "" "" "" 10 "" "" "" 60 GR > "$work/DOOR.SYS"
cat > "$work/door.sh" <<RUN
#!/bin/sh
cd "$work"
echo \$\$ > "$work/door.pid"
WALLNOTE_COM1=stdio WALLNOTE_CONSOLE="$work/console.sock" exec "$binary" wallnote.cfg
RUN
cat > "$work/console.sh" <<RUN
#!/bin/sh
echo \$\$ > "$work/console.pid"
exec "$binary" --console "$work/console.sock"
RUN
chmod +x "$work/door.sh" "$work/console.sh"
t new-session -d -s door -x 80 -y 25 "$work/door.sh" || die "tmux did not start"

wait_for() {  # what test...
  local what=$1
  shift
  local end=$((SECONDS + start_timeout_s))
  while [ $SECONDS -lt $end ]; do
    "$@" && return 0
    sleep 0.05
  done
  die "$what within ${start_timeout_s}s"
}
shows() { t capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2"; }

wait_for "the door made no console socket" test -S "$work/console.sock"
t new-session -d -s console -x 80 -y 25 "$work/console.sh" || die "tmux did not start"
wait_for "the console did not show the status line" shows console "[HOME] For Help"
sleep 1  # let both settle at the prompt
door_pid=$(cat "$work/door.pid")
console_pid=$(cat "$work/console.pid")
prompt=$(t capture-pane -p -t console | sed -n '1,23p' | grep -v '^ *$' | tail -n 1 | sed 's/  */ /g')

# user + system time of a process in clock ticks (fields 14 and 15 after the name)
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || die "process $1 ended before the measurement was over"
  printf '%s\n' "${stat##*) }" | awk '{ print $12 + $13 }'
}

ticks_per_s=$(getconf CLK_TCK)
door_before=$(cpu_ticks "$door_pid") || exit 1
console_before=$(cpu_ticks "$console_pid") || exit 1
start_ns=$(date +%s%N)
sleep "$idle_s"
door_after=$(cpu_ticks "$door_pid") || exit 1
console_after=$(cpu_ticks "$console_pid") || exit 1
end_ns=$(date +%s%N)

t send-keys -t console F9
for _ in $(seq 1 100); do [ -d "/proc/$door_pid" ] || break; sleep 0.05; done
[ -d "/proc/$door_pid" ] && kill -TERM "$door_pid"

awk -v db="$door_before" -v da="$door_after" -v cb="$console_before" -v ca="$console_after" -v hz="$ticks_per_s" \
    -v s="$start_ns" -v e="$end_ns" -v p="$prompt" 'BEGIN {
  wall = (e - s) / 1e9
  printf "idle door, console attached: %.3f%% of one core (%d ticks of 1/%d s in %.1f s of wall time)\n", 100 * (da - db) / hz / wall, da - db, hz, wall
  printf "idle console (wallnote --console): %.3f%% of one core (%d ticks)\n", 100 * (ca - cb) / hz / wall, ca - cb
  printf "waiting at: %s\n", p
}'
