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
source "$(dirname "$0")/e2e_lib.sh"

need tmux telnet socat
use_binary "${1:-}"
use_examples "${2:-}"
choose "chat shell flood" "${3:-}"
timeout_s=60
flood_timeout_s=240
# a sanitizer build takes every byte of the megabyte several times as long
ldd "$binary" 2>/dev/null | grep -q 'libasan' && flood_timeout_s=600

make_work
start_tmux wallnote-chat

# After a failure: the screen of the pane last waited for.
fail_context() {
  [ -n "${last_pane:-}" ] || return 0
  echo "--- $last_pane"
  t capture-pane -p -t "$last_pane" 2>/dev/null
}

# The door in its own folder for the DOOR.SYS caller (see write_door_sys), listening on a
# free port of 127.0.0.1 for COM2; the shell that Alt+D opens is /bin/sh with a known
# prompt. See start_in_pane for what it notes.
start_door() {  # name
  door_folder "$1"
  write_door_sys "$work/$1/DOOR.SYS"
  start_in_pane "$1" 80 25 -- env WALLNOTE_COM2=tcp:127.0.0.1:0 WALLNOTE_SHELL=on COMSPEC=/bin/sh 'PS1=sysop-shell$ ' ENV= \
    "$binary" wallnote.cfg
}

row_shows() {  # pane row text
  case "$(row_of "$1" "$2")" in *"$3"*) return 0 ;; esac
  return 1
}

wait_for_row() {  # pane row text what
  last_pane=$1
  keep_trying "$timeout_s" row_shows "$1" "$2" "$3" ||
    fail "$1: $4: row $2 is \"$(row_of "$1" "$2")\", wanted \"$3\""
}

# Bytes wait unread in the door's end of its connection on the port (from /proc/net/tcp:
# local address 127.0.0.1:PORT, established, a receive queue that is not empty).
unread_on_door_side() {  # port
  awk -v end=":$(printf '%04X' "$1")" '$2 ~ end "$" && $4 == "01" && $5 !~ /:0+$/ { found = 1 } END { exit !found }' \
    /proc/net/tcp
}

start_caller() {  # name port
  start_pane "$1" 80 25 "telnet 127.0.0.1 $2"
}

# The door ended with exit code 0 and gave its terminal back as it was.
check_ended_cleanly() {  # name
  check_exit_code "$1" 0 "after F9"
  check_terminal_restored "$1"
}

# Both type; the sysop's long line wraps at a word; ten returns scroll the sysop's pane and
# the caller's lines scroll the caller's; escape puts the title back on both screens.
check_chat() {
  start_door chat
  wait_for_port chat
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
  wait_for_port shell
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
  keep_trying "$timeout_s" unread_on_door_side "$port" || fail "shell: the caller's key did not reach the door's line"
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
  wait_for_port flood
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
  note_pid $!
  socat - "TCP:127.0.0.1:$port" < "$work/feed" > "$work/flood.received" 2>/dev/null &
  note_pid $!
  wait_for_text flood "- Any Key -" "the title's pause"
  t send-keys -t flood F10
  wait_for_text flood "[ Chat Mode ]" "the chat's bar"
  echo go > "$work/go"
  wait_for_text flood "the very end" "the flood's last words" "$flood_timeout_s"
  t send-keys -t flood Escape
  wait_for_text flood "- Any Key -" "the title's pause after the chat"
  t send-keys -t flood F9
  check_ended_cleanly flood
  stop_noted
  t kill-session -t flood
}

run_in_turn check_
