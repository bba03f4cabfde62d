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
source "$(dirname "$0")/idle_measure.sh"
script_name=console_idle_load
process_name() { echo "process $1"; }

need tmux
use_arguments 60 "$@"
make_work
start_tmux wallnote-console-idle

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

wait_for "the door made no console socket" test -S "$work/console.sock"
t new-session -d -s console -x 80 -y 25 "$work/console.sh" || die "tmux did not start"
wait_for "the console did not show the status line" shows console "[HOME] For Help"
sleep 1  # let both settle at the prompt
door_pid=$(cat "$work/door.pid")
console_pid=$(cat "$work/console.pid")
prompt=$(prompt_on console)

measure_idle "$door_pid" "$console_pid"

end_by_f9 console "$door_pid"

print_load "idle door, console attached" "${idle_ticks[0]}"
awk -v d="${idle_ticks[1]}" -v hz="$ticks_per_s" -v s="$start_ns" -v e="$end_ns" 'BEGIN {
  printf "idle console (wallnote --console): %.3f%% of one core (%d ticks)\n", 100 * d / hz / ((e - s) / 1e9), d
}'
printf 'waiting at: %s\n' "$prompt"
