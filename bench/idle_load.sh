#!/usr/bin/env bash
# Processor use of an idle door: runs the built wallnote with the example configuration
# and a local logon in a detached tmux pane, types the logon name, leaves the door waiting
# at its prompt and reads the process's user and system time from /proc before and after.
#
# usage: idle_load.sh [BUILD-DIR] [IDLE-SECONDS] [EXAMPLES-FOLDER]
# Defaults: build/release, 60 seconds, the repository's examples folder.
set -u
source "$(dirname "$0")/idle_measure.sh"
script_name=idle_load

need tmux
use_arguments 60 "$@"
make_work
start_tmux wallnote-idle

cp -R "$examples"/. "$work"/
cat > "$work/run.sh" <<RUN
#!/bin/sh
cd "$work"
echo \$\$ > "$work/pid"
exec "$binary" wallnote.cfg /L
RUN
chmod +x "$work/run.sh"
t new-session -d -s idle -x 80 -y 25 "$work/run.sh" || die "tmux did not start"

wait_for "\"Please enter your name:\" did not appear" shows idle "Please enter your name:"
pid=$(cat "$work/pid")
t send-keys -t idle "Idle Sysop" Enter
sleep 1  # let the door draw its screen and settle at the next prompt
[ -d "/proc/$pid" ] || die "the door ended after the logon"
prompt=$(prompt_on idle)

measure_idle "$pid"

# end it as the sysop would: F9, then SIGTERM if the prompt does not take sysop keys
ended_by=F9
end_by_f9 idle "$pid" || ended_by=SIGTERM

print_load "idle door" "${idle_ticks[0]}"
printf 'waiting at: %s; ended by %s\n' "$prompt" "$ended_by"
