#!/usr/bin/env bash
# The sysop's chat and shell end to end: the door runs in one tmux pane for a remote caller
# (DOOR.SYS on COM2, WALLNOTE_COM2=tcp:127.0.0.1:0, the free port read from the door's
# notice), and the caller is Debian's telnet in another pane.
#   chat   F10: both type, the panes wrap and scroll, escape puts both screens back
#   shell  Alt+D opens a real shell, the caller types meanwhile, `exit` returns, the
#          caller's screen is re-sent and the caller's key is taken afterwards
#   flood  a caller (socat) pastes a megabyte into a chat; the door takes it all and still
#          answers the sysop's keys
#
# usage: chat_shell_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER] [CHECKS]
# CHECKS is a comma-separated choice of chat, shell and flood (default: all). Exit status 0
# when every check passes, 1 on the first failure (with a one-line reason), 77 when tmux,
# telnet or socat is missing.
set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
binary=$(realpath "${1:-$repo/build/dev/wallnote}")
examples=$(realpath "${2:-$repo/examples}")
all_checks="chat shell flood"
checks=",${3:-${all_checks// /,}},"
timeout_s=15
flood_timeout_s=240

for program in tmux telnet socat; do
  command -v "$program" >/dev/null 2>&1 || { echo "SKIP: $program is not installed"; exit 77; }
done
[ -x "$binary" ] || { echo "FAIL: no program at $binary"; exit 1; }
[ -f "$examples/wallnote.cfg" ] || { echo "FAIL: no wallnote.cfg in $examples"; exit 1; }
# a sanitizer build takes every byte of the megabyte several times as long
ldd "$binary" 2>/dev/null | grep -q 'libasan' && flood_timeout_s=600

work=$(mktemp -d)
socket="wallnote-chat-$$"
cat > "$work/tmux.conf" <<'CONF'
set -g remain-on-exit on
set -g status off
set -g default-terminal tmux-256color
CONF
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
flood_pid=""
feeder_pid=""
cleanup() {
  [ -n "$flood_pid" ] && kill "$flood_pid" 2>/dev/null
  [ -n "$feeder_pid" ] && kill "$feeder_pid" 2>/dev/null
  t kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if [ -n "${last_pane:-}" ]; then
    echo "--- $last_pane"
    t capture-pane -p -t "$last_pane" 2>/dev/null
  fi
  exit 1
}

# DOOR.SYS of a caller on COM2 at 38400 with ANSI graphics and 60 minutes.
door_sys() {
  local lines=("COM2:" 38400 8 1 38400 Y Y Y Y "JOHN DOE" "ANYTOWN, ST" 555-555-1212 555-555-1212 SECRET 100 42
    12/21/26 3600 60 GR 23 Y 1,2,3,4 1 12/31/99 0 0 0 999 'C:\BBS\FILES.LST' "" "" "JOHN DOE" "" "" 12:00 Y N Y 7
    0 01/01/80 10:00 10:05 32768 0 0 0 "Some comment" 0 10 0)
  printf '%s\r\n' "${lines[@]}"
}

# The door in its own folder for the DOOR.SYS caller, listening on a free port of
# 127.0.0.1 for COM2; the shell that Alt+D opens is /bin/sh with a known prompt.
start_door() {  # name
  local name=$1 dir="$work/$1"
  mkdir -p "$dir" && cp -R "$examples"/. "$dir"/
  door_sys > "$dir/DOOR.SYS"
  cat > "$dir/run.sh" <<RUN
#!/bin/sh
cd "$dir"
stty -g > "$dir/stty.before"
echo \$\$ > "$dir/pid"
env WALLNOTE_COM2=tcp:127.0.0.1:0 COMSPEC=/bin/sh PS1='sysop-shell\$ ' ENV= "$binary" wallnote.cfg 2> "$dir/stderr"
echo \$? > "$dir/rc.tmp" && mv "$dir/rc.tmp" "$dir/rc"
stty -g > "$dir/stty.after"
RUN
  chmod +x "$dir/run.sh"
  t new-session -d -s "$name" -x 80 -y 25 "$dir/run.sh" || fail "$name: tmux did not start"
}

screen_of() { t capture-pane -p -t "$1"; }
row_of() { screen_of "$1" | sed -n "${2}p"; }

wait_for_text() {  # pane text what [seconds]
  last_pane=$1
  local end=$((SECONDS + ${4:-$timeout_s}))
  while [ $SECONDS -lt $end ]; do
    screen_of "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "$1: $3 did not appear within ${4:-$timeout_s}s (wanted \"$2\")"
}

wait_for_row() {  # pane row text what
  last_pane=$1
  local end=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $end ]; do
    case "$(row_of "$1" "$2")" in *"$3"*) return 0 ;; esac
    sleep 0.05
  done
  fail "$1: $4: row $2 is \"$(row_of "$1" "$2")\", wanted \"$3\""
}

wait_for_end() {  # name
  last_pane=$1
  local end=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $end ]; do
    [ -f "$work/$1/stty.after" ] && return 0
    sleep 0.05
  done
  fail "$1: the door did not end within ${timeout_s}s"
}

# The port the door listens on, from its notice.
port_of() {  # name
  wait_for_text "$1" "waiting for a caller on 127.0.0.1:" "the door's notice"
  screen_of "$1" | sed -n 's/.*waiting for a caller on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' | head -n 1
}

start_caller() {  # name port
  t new-session -d -s "$1" -x 80 -y 25 "telnet 127.0.0.1 $2" || fail "$1: tmux did not start telnet"
}

check_ended_cleanly() {  # name
  wait_for_end "$1"
  [ "$(cat "$work/$1/rc")" = 0 ] || fail "$1: exit code $(cat "$work/$1/rc"), wanted 0: $(cat "$work/$1/stderr")"
  cmp -s "$work/$1/stty.before" "$work/$1/stty.after" || fail "$1: the terminal settings differ after the door"
}

# Both type; the sysop's long line wraps at a word; ten returns scroll the sysop's pane and
# the caller's lines scroll the caller's; escape puts the title back on both screens.
check_chat() {
  start_door chat
  local port
  port=$(port_of chat)
  start_caller chat_caller "$port"
  wait_for_text chat "- Any Key -" "the title's pause"
  wait_for_text chat_caller "- Any Key -" "the title's pause on the caller's screen"
  local title_row
  title_row=$(screen_of chat | grep -F -- "- Any Key -")
  t send-keys -t chat F10
  wait_for_text chat "[ Chat Mode ]" "the chat's bar"
  wait_for_text chat_caller "[ Chat Mode ]" "the chat's bar on the caller's screen"
  t send-keys -t chat -l "hello from the sysop"
  wait_for_row chat_caller 1 "hello from the sysop" "the sysop's words on the caller's screen"
  t send-keys -t chat_caller -l "hi from the caller"
  wait_for_row chat 12 "hi from the caller" "the caller's words on the sysop's screen"
  wait_for_row chat_caller 12 "hi from the caller" "the caller's own words"
  # a line longer than a row: the unfinished word moves to the next row
  t send-keys -t chat Enter
  t send-keys -t chat -l "$(printf 'word%02d ' $(seq 1 13))wrapped"
  wait_for_row chat 2 "word01 word02" "the long line"
  wait_for_row chat 3 "wrapped" "the word carried to the next row"
  wait_for_row chat_caller 3 "wrapped" "the carried word on the caller's screen"
  case "$(row_of chat 2)" in *"wrapp"*) fail "chat: the carried word stayed on row 2: $(row_of chat 2)" ;; esac
  # the sysop's pane scrolls: rows 7-10 move to rows 1-4
  local n
  for n in 4 5 6 7 8 9 10; do t send-keys -t chat Enter -l "sysop row $n"; done
  wait_for_row chat 10 "sysop row 10" "the sysop's tenth row"
  t send-keys -t chat Enter -l "after the scroll"
  wait_for_row chat 1 "sysop row 7" "the sysop's pane after the scroll"
  wait_for_row chat 5 "after the scroll" "the row after the scroll"
  wait_for_row chat_caller 1 "sysop row 7" "the sysop's pane after the scroll on the caller's screen"
  wait_for_row chat_caller 5 "after the scroll" "the row after the scroll on the caller's screen"
  # the caller's pane scrolls: rows 18-21 move to rows 12-15
  for n in 2 3 4 5 6 7 8 9 10; do t send-keys -t chat_caller Enter -l "caller row $n"; done
  t send-keys -t chat_caller Enter -l "caller after"
  wait_for_row chat 12 "caller row 7" "the caller's pane after the scroll"
  wait_for_row chat 16 "caller after" "the caller's row after the scroll"
  wait_for_row chat_caller 16 "caller after" "the caller's row after the scroll on the caller's screen"
  # escape: the title and its pause come back on both screens
  t send-keys -t chat Escape
  wait_for_text chat "$title_row" "the title's pause after the chat"
  wait_for_text chat_caller "- Any Key -" "the title's pause on the caller's screen after the chat"
  screen_of chat | grep -qF "[ Chat Mode ]" && fail "chat: the bar is still on the sysop's screen"
  screen_of chat_caller | grep -qF "[ Chat Mode ]" && fail "chat: the bar is still on the caller's screen"
  wait_for_text chat "[HOME] For Help" "the status line after the chat"
  t send-keys -t chat F9
  check_ended_cleanly chat
  t kill-session -t chat_caller
  t kill-session -t chat
}

# Alt+D: the caller is told, the sysop gets a real shell on the terminal and leaves it with
# exit; the door's screen and the caller's come back, and the key the caller typed during
# the shell ends the title's pause.
check_shell() {
  start_door shell
  local port
  port=$(port_of shell)
  start_caller shell_caller "$port"
  wait_for_text shell "- Any Key -" "the title's pause"
  wait_for_text shell_caller "- Any Key -" "the title's pause on the caller's screen"
  t send-keys -t shell M-d
  wait_for_text shell_caller "Your sysop has dropped to DOS....." "the caller's notice"
  wait_for_text shell "sysop-shell\$" "the shell's prompt"
  t send-keys -t shell -l "pwd > where-the-shell-ran; echo shell-ran-here"
  t send-keys -t shell Enter
  wait_for_text shell "shell-ran-here" "the shell's output"
  [ "$(cat "$work/shell/where-the-shell-ran" 2>/dev/null)" = "$(cd "$work/shell" && pwd)" ] ||
    fail "shell: the shell did not run in the door's folder"
  t send-keys -t shell_caller -l "x"
  sleep 0.5
  t send-keys -t shell -l "exit"
  t send-keys -t shell Enter
  wait_for_text shell "[HOME] For Help" "the status line after the shell"
  # the caller's key from the shell's time ends the pause: the wall follows on both screens
  wait_for_text shell "From: The SysOp" "the wall after the pause"
  wait_for_text shell_caller "From: The SysOp" "the wall on the caller's screen"
  screen_of shell | grep -qF "sysop-shell" && fail "shell: the shell's lines are still on the door's screen"
  t send-keys -t shell F9
  check_ended_cleanly shell
  t kill-session -t shell_caller
  t kill-session -t shell
}

# A caller pastes a megabyte of words into a chat: the door takes it all (its last words
# reach the caller's pane), then escape and F9 still work.
check_flood() {
  start_door flood
  local port
  port=$(port_of flood)
  local text="$work/megabyte.txt" words="lorem ipsum dolor sit amet consectetur adipiscing elit"
  : > "$text"
  while [ "$(stat -c %s "$text")" -lt 1048576 ]; do
    for _ in $(seq 1 200); do printf '%s\r' "$words"; done >> "$text"
  done
  printf 'the very end\r' >> "$text"
  mkfifo "$work/go" "$work/feed"
  # the feeder keeps the caller's side open after the paste, and holds none of the test's
  # own output: the test ends when its checks do
  ( cat "$work/go" > /dev/null; cat "$text"; exec sleep "$flood_timeout_s" ) > "$work/feed" 2>/dev/null &
  feeder_pid=$!
  socat - "TCP:127.0.0.1:$port" < "$work/feed" > "$work/flood.received" 2>/dev/null &
  flood_pid=$!
  wait_for_text flood "- Any Key -" "the title's pause"
  t send-keys -t flood F10
  wait_for_text flood "[ Chat Mode ]" "the chat's bar"
  echo go > "$work/go"
  wait_for_text flood "the very end" "the flood's last words" "$flood_timeout_s"
  t send-keys -t flood Escape
  wait_for_text flood "- Any Key -" "the title's pause after the chat"
  t send-keys -t flood F9
  check_ended_cleanly flood
  kill "$flood_pid" "$feeder_pid" 2>/dev/null
  flood_pid=""
  feeder_pid=""
  t kill-session -t flood
}

ran=""
for check in $all_checks; do
  case "$checks" in *",$check,"*) "check_$check"; ran="$ran $check" ;; esac
done
[ -n "$ran" ] || fail "no known check in \"${3:-}\" ($all_checks)"
echo "PASS:$ran"
exit 0
