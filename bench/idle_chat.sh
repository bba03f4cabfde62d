#!/usr/bin/env bash
# Processor use of an idle chat: runs the built wallnote in a detached tmux pane, starts a
# chat with F10 at the title's pause and, while neither side types, reads the process's user
# and system time from /proc before and after. Three chats are measured:
#   local   a local logon: the split layout, the sysop's keyboard alone
#   split   a caller on COM2 (a silent socat on tcp:127.0.0.1) with ANSI graphics: the split
#           layout, keyboard and line
#   line    the same caller without graphics, who does not answer the ANSI probe: the line chat
#
# usage: idle_chat.sh [BUILD-DIR] [IDLE-SECONDS] [EXAMPLES-FOLDER] [CHATS]
# Defaults: build/release, 30 seconds, the repository's examples folder, "local split line".
set -u
source "$(dirname "$0")/idle_measure.sh"
script_name=idle_chat
start_timeout_s=15

need tmux socat
use_arguments 30 "$@"
chats=${4:-local split line}
make_work
start_tmux wallnote-idle-chat

wait_on() {  # session text
  wait_for "$1: \"$2\" did not appear" shows "$1" "$2"
}

measure() {  # chat
  local chat=$1 dir="$work/$1" args=""
  mkdir -p "$dir" && cp -R "$examples"/. "$dir"/
  case "$chat" in
    local) args="/L" ;;
    split) door_sys GR > "$dir/DOOR.SYS" ;;
    line) door_sys NG > "$dir/DOOR.SYS" ;;
    *) die "unknown chat \"$chat\" (local, split, line)" ;;
  esac
  cat > "$dir/run.sh" <<RUN
#!/bin/sh
cd "$dir"
echo \$\$ > "$dir/pid"
exec env WALLNOTE_COM2=tcp:127.0.0.1:0 "$binary" wallnote.cfg $args
RUN
  chmod +x "$dir/run.sh"
  t new-session -d -s "$chat" -x 80 -y 25 "$dir/run.sh" || die "tmux did not start"
  if [ "$chat" = local ]; then
    wait_on "$chat" "Please enter your name:"
    t send-keys -t "$chat" "Idle Sysop" Enter
  else
    wait_on "$chat" "waiting for a caller on 127.0.0.1:"
    local port
    port=$(t capture-pane -p -t "$chat" | sed -n 's/.*waiting for a caller on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' | head -n 1)
    ( sleep $((idle_s + 60)) ) | socat - "TCP:127.0.0.1:$port" > /dev/null 2>&1 &
    pids=("$!")
  fi
  wait_on "$chat" "- Any Key -"
  local pid
  pid=$(cat "$dir/pid")
  t send-keys -t "$chat" F10
  if [ "$chat" = line ]; then wait_on "$chat" "Chat mode entered"; else wait_on "$chat" "[ Chat Mode ]"; fi
  sleep 1  # let the door settle in the chat's loop

  measure_idle "$pid"

  end_by_f9 "$chat" "$pid"
  [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null
  pids=()
  t kill-session -t "$chat" 2>/dev/null

  local label
  printf -v label 'idle %-5s chat' "$chat"
  print_load "$label" "${idle_ticks[0]}"
}

for chat in $chats; do measure "$chat"; done
