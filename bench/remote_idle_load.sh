#!/usr/bin/env bash
# Processor use of a door idle with a remote caller connected: runs the built wallnote for a
# caller on COM2 (a DOOR.SYS at 38400) with no sysop's terminal, once on a telnet line
# (tcp:, socat connects as the caller) and once on stdio (socat runs the door on a
# pseudo-terminal and is the caller's side), leaves each door waiting at the title's pause
# and reads the process's user and system time from /proc before and after. Both run side
# by side.
#
# usage: remote_idle_load.sh [BUILD-DIR] [IDLE-SECONDS] [EXAMPLES-FOLDER]
# Defaults: build/release, 60 seconds, the repository's examples folder.
set -u

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build/release}
idle_s=${2:-60}
examples=$(realpath "${3:-$repo/examples}")
case "$build_dir" in /*) ;; *) build_dir="$repo/$build_dir" ;; esac
binary="$build_dir/wallnote"
start_timeout_s=10

die() { echo "remote_idle_load: $*" >&2; exit 1; }
command -v socat >/dev/null 2>&1 || die "socat is not installed"
[ -x "$binary" ] || die "no program at $binary (build it first)"
[ -f "$examples/wallnote.cfg" ] || die "no wallnote.cfg in $examples"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

prepare_folder() {  # name
  local dir="$work/$1"
  mkdir -p "$dir" && cp -R "$examples"/. "$dir"/
  printf '%s\r\n' "COM2:" 38400 8 1 38400 Y Y Y Y "IDLE CALLER" "ANYTOWN, ST" 555-555-1212 555-555-1212 SECRET \
    100 42 12/21/26 3600 60 GR 23 Y 1,2,3,4 1 12/31/99 0 0 0 999 'C:\BBS\FILES.LST' "" "" "IDLE CALLER" "" "" \
    12:00 Y N Y 7 0 01/01/80 10:00 10:05 32768 0 0 0 "Some comment" 0 10 0 > "$dir/DOOR.SYS"
}

wait_for() {  # file text
  local end=$((SECONDS + start_timeout_s))
  while [ $SECONDS -lt $end ]; do
    grep -qaF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  die "\"$2\" did not appear in $1 within ${start_timeout_s}s"
}

# user + system time of the process in clock ticks (fields 14 and 15 after the name)
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || die "the door ended before the measurement was over"
  printf '%s\n' "${stat##*) }" | awk '{ print $12 + $13 }'
}

# The callers type nothing: their input is a pipe held open here, so it never ends.
mkfifo "$work/keys"
exec 3<> "$work/keys"

# telnet: the door listens on a free port; socat connects and stays, reading the output.
prepare_folder telnet
(cd "$work/telnet" && exec env WALLNOTE_COM2=tcp:127.0.0.1:0 "$binary" wallnote.cfg < /dev/null > /dev/null 2> "$work/telnet/stderr") &
telnet_pid=$!
pids+=("$telnet_pid")
wait_for "$work/telnet/stderr" "waiting for a caller on 127.0.0.1:"
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$work/telnet/stderr")
socat STDIO "TCP:127.0.0.1:$port" < "$work/keys" > "$work/telnet/caller.out" &
pids+=("$!")

# stdio: socat runs the door on a pseudo-terminal in a session of its own.
prepare_folder stdio
(cd "$work/stdio" && exec socat STDIO "EXEC:env WALLNOTE_COM2=stdio $binary wallnote.cfg,pty,setsid,raw,echo=0,stderr" \
  < "$work/keys" > "$work/stdio/caller.out" 2> "$work/stdio/stderr") &
stdio_socat=$!
pids+=("$stdio_socat")

wait_for "$work/telnet/caller.out" "- Any Key -"
wait_for "$work/stdio/caller.out" "- Any Key -"
stdio_pid=$(pgrep -n -f "^$binary wallnote.cfg" -P "$(pgrep -n -P "$stdio_socat" socat || echo "$stdio_socat")" || true)
[ -n "$stdio_pid" ] || stdio_pid=$(pgrep -n -f "^$binary wallnote.cfg" | grep -vx "$telnet_pid" | head -n 1)
[ -n "$stdio_pid" ] || die "cannot find the stdio door's process"
pids+=("$stdio_pid")
sleep 1  # let both doors settle at the pause

ticks_per_s=$(getconf CLK_TCK)
telnet_before=$(cpu_ticks "$telnet_pid") || exit 1
stdio_before=$(cpu_ticks "$stdio_pid") || exit 1
start_ns=$(date +%s%N)
sleep "$idle_s"
telnet_after=$(cpu_ticks "$telnet_pid") || exit 1
stdio_after=$(cpu_ticks "$stdio_pid") || exit 1
end_ns=$(date +%s%N)

for line in telnet stdio; do
  eval "before=\$${line}_before after=\$${line}_after"
  awk -v b="$before" -v a="$after" -v hz="$ticks_per_s" -v s="$start_ns" -v e="$end_ns" -v l="$line" 'BEGIN {
    wall = (e - s) / 1e9; cpu = (a - b) / hz
    printf "idle door, caller on %s: %.3f%% of one core (%d ticks of 1/%d s in %.1f s of wall time)\n", l, 100 * cpu / wall, a - b, hz, wall
  }'
done
