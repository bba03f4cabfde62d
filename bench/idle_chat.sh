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

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build/release}
idle_s=${2:-30}
examples=$(realpath "${3:-$repo/examples}")
chats=${4:-local split line}
case "$build_dir" in /*) ;; *) build_dir="$repo/$build_dir" ;; esac
binary="$build_dir/wallnote"
start_timeout_s=15

die() { echo "idle_chat: $*" >&2; exit 1; }
for program in tmux socat; do command -v "$program" >/dev/null 2>&1 || die "$program is not installed"; done
[ -x "$binary" ] || die "no program at $binary (build it first)"
[ -f "$examples/wallnote.cfg" ] || die "no wallnote.cfg in $examples"

work=$(mktemp -d)
socket="wallnote-idle-chat-$$"
printf 'set -g status off\nset -g default-terminal tmux-256color\n' > "$work/tmux.conf"
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
caller_pid=""
trap '[ -n "$caller_pid" ] && kill "$caller_pid" 2>/dev/null; t kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT

wait_for_text() {  # session text
  local end=$((SECONDS + start_timeout_s))
  while [ $SECONDS -lt $end ]; do
    t capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  die "$1: \"$2\" did not appear within ${start_timeout_s}s"
}

# user + system time of the process in clock ticks (fields 14 and 15 after the name)
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || die "the door ended before the measurement was over"
  printf '%s\n' "${stat##*) }" | awk '{ print $12 + $13 }'
}

door_sys() {  # graphics: GR or NG
  local lines=("COM2:" 38400 8 1 38400 Y Y Y Y "IDLE CALLER" "ANYTOWN, ST" 555-555-1212 555-555-1212 SECRET 100 42
    12/21/26 3600 60 "$1" 23 Y 1,2,3,4 1 12/31/99 0 0 0 999 'C:\BBS\FILES.LST' "" "" "IDLE CALLER" "" "" 12:00 Y N Y 7
    0 01/01/80 10:00 10:05 32768 0 0 0 "Some comment" 0 10 0)
  printf '%s\r\n' "${lines[@]}"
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
    wait_for_text "$chat" "Please enter your name:"
    t send-keys -t "$chat" "Idle Sysop" Enter
  else
    wait_for_text "$chat" "waiting for a caller on 127.0.0.1:"
    local port
    port=$(t capture-pane -p -t "$chat" | sed -n 's/.*waiting for a caller on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' | head -n 1)
    ( sleep $((idle_s + 60)) ) | socat - "TCP:127.0.0.1:$port" > /dev/null 2>&1 &
    caller_pid=$!
  fi
  wait_for_text "$chat" "- Any Key -"
  local pid
  pid=$(cat "$dir/pid")
  t send-keys -t "$chat" F10
  if [ "$chat" = line ]; then wait_for_text "$chat" "Chat mode entered"; else wait_for_text "$chat" "[ Chat Mode ]"; fi
  sleep 1  # let the door settle in the chat's loop

  local ticks_per_s before after start_ns end_ns
  ticks_per_s=$(getconf CLK_TCK)
  before=$(cpu_ticks "$pid") || exit 1
  start_ns=$(date +%s%N)
  sleep "$idle_s"
  after=$(cpu_ticks "$pid") || exit 1
  end_ns=$(date +%s%N)

  t send-keys -t "$chat" F9
  for _ in $(seq 1 100); do [ -d "/proc/$pid" ] || break; sleep 0.05; done
  [ -d "/proc/$pid" ] && kill -TERM "$pid"
  [ -n "$caller_pid" ] && kill "$caller_pid" 2>/dev/null
  caller_pid=""
  t kill-session -t "$chat" 2>/dev/null

  awk -v b="$before" -v a="$after" -v hz="$ticks_per_s" -v s="$start_ns" -v e="$end_ns" -v c="$chat" 'BEGIN {
    wall = (e - s) / 1e9; cpu = (a - b) / hz
    printf "idle %-5s chat: %.3f%% of one core (%d ticks of 1/%d s in %.1f s of wall time)\n", c, 100 * cpu / wall, a - b, hz, wall
  }'
}

for chat in $chats; do measure "$chat"; done
