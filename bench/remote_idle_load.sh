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
source "$(dirname "$0")/idle_measure.sh"
script_name=remote_idle_load

need socat
use_arguments 60 "$@"
make_work

prepare_folder() {  # name
  local dir="$work/$1"
  mkdir -p "$dir" && cp -R "$examples"/. "$dir"/
  door_sys GR > "$dir/DOOR.SYS"
}

wait_in() {  # file text
  wait_for "\"$2\" did not appear in $1" holds "$1" "$2"
}

# The callers type nothing: their input is a pipe held open here, so it never ends.
mkfifo "$work/keys"
exec 3<> "$work/keys"

# telnet: the door listens on a free port; socat connects and stays, reading the output.
prepare_folder telnet
(cd "$work/telnet" && exec env WALLNOTE_COM2=tcp:127.0.0.1:0 "$binary" wallnote.cfg < /dev/null > /dev/null 2> "$work/telnet/stderr") &
telnet_pid=$!
pids+=("$telnet_pid")
wait_in "$work/telnet/stderr" "waiting for a caller on 127.0.0.1:"
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$work/telnet/stderr")
socat STDIO "TCP:127.0.0.1:$port" < "$work/keys" > "$work/telnet/caller.out" &
pids+=("$!")

# stdio: socat runs the door on a pseudo-terminal in a session of its own.
prepare_folder stdio
(cd "$work/stdio" && exec socat STDIO "EXEC:env WALLNOTE_COM2=stdio $binary wallnote.cfg,pty,setsid,raw,echo=0,stderr" \
  < "$work/keys" > "$work/stdio/caller.out" 2> "$work/stdio/stderr") &
stdio_socat=$!
pids+=("$stdio_socat")

wait_in "$work/telnet/caller.out" "- Any Key -"
wait_in "$work/stdio/caller.out" "- Any Key -"
stdio_pid=$(pgrep -n -f "^$binary wallnote.cfg" -P "$(pgrep -n -P "$stdio_socat" socat || echo "$stdio_socat")" || true)
[ -n "$stdio_pid" ] || stdio_pid=$(pgrep -n -f "^$binary wallnote.cfg" | grep -vx "$telnet_pid" | head -n 1)
[ -n "$stdio_pid" ] || die "cannot find the stdio door's process"
pids+=("$stdio_pid")
sleep 1  # let both doors settle at the pause

measure_idle "$telnet_pid" "$stdio_pid"

print_load "idle door, caller on telnet" "${idle_ticks[0]}"
print_load "idle door, caller on stdio" "${idle_ticks[1]}"
