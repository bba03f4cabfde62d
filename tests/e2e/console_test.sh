#!/usr/bin/env bash
# The sysop's console on real terminals (tmux panes): a door whose caller is on standard
# input and output (the caller's pane) listens at WALLNOTE_CONSOLE, and `wallnote --console`
# in other panes shows its screen and status line and sends the sysop's keys (HOME, F6, F7,
# F9); F10 chats with the caller and Alt+D runs no shell, as a console is no terminal to
# hand over; Ctrl-] detaches and the door goes on; a second console replaces the first; a
# pane too small gets the notice; a door killed outright leaves a socket that the next
# door replaces; places where no console can listen or no door listens are told in one
# line. Every console gives its terminal back as it found it.
#
# usage: console_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER] [CHECKS]
# CHECKS is a comma-separated choice of keys, chat, small, stale and bad (default: all).
# Exit status 0 when every check passes, 1 on the first failure (with a one-line reason),
# 77 when tmux is missing. KEEP_WORK=1 keeps the work folder and names it.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need tmux
use_binary "${1:-}"
use_examples "${2:-}"
choose "keys chat small stale bad" "${3:-}"
timeout_s=60
# wrapped lines joined, so that a long message is found whole
history_options="-J -S -50"

make_work
start_tmux wallnote-console-e2e

# A door in its own folder, the caller on the pane's terminal as a BBS gives it on stdio,
# a drop file for that caller on COM1 at 38400, and the console's socket in the folder
# (see start_in_pane for what it notes).
start_door() {  # name
  local dir="$work/$1"
  door_folder "$1"
  printf '%s\r\n' COM1: 38400 "" 0 "" "" "" "" "" "Stdio Caller" "" "" "" "" 10 "" "" "" 45 GR > "$dir/DOOR.SYS"
  start_in_pane "$1" 80 25 env WALLNOTE_COM1=stdio WALLNOTE_CONSOLE="$dir/console.sock" "$binary" wallnote.cfg
}

# A console in a pane of its own, attached to a door's socket; its messages stay on its
# terminal.
start_console() {  # name socket-path columns rows
  start_in_pane "$1" "$3" "$4" --stderr-on-pane -- "$binary" --console "$2"
}

# The console ended with the given exit code and gave its terminal back as it was.
check_console_ended() {  # name code why
  check_exit_code "$1" "$2" "$3"
  check_terminal_restored "$1" "the console"
}

door_running() { kill -0 "$(cat "$work/$1/pid")" 2>/dev/null && [ ! -e "$work/$1/rc" ]; }

# 1. The console shows the door's screen and status line and takes the sysop's keys; it
# detaches and the door goes on; a second console replaces the first; F9 ends the door.
check_keys() {
  start_door door
  local sock="$work/door/console.sock"
  wait_for_file "$sock" "door: the console's socket was not made"
  [ "$(stat -c %a "$sock")" = 600 ] || fail "door: the socket's mode is $(stat -c %a "$sock"), wanted 600"
  start_console first "$sock" 80 25
  wait_for_text_in_history first "[HOME] For Help" "the status line on the console"
  case "$(row_of first 24)" in *"Stdio Caller"*"Time On"*) ;; *) fail "first: row 24 is not the status line: \"$(row_of first 24)\"" ;; esac
  case "$(row_of first 25)" in *"Security Level: 10"*"(38400)"*"Time Left"*) ;;
    *) fail "first: row 25 is not the status line: \"$(row_of first 25)\"" ;; esac
  history_of door | grep -qF "[HOME] For Help" && fail "door: the caller was sent the status line"

  local left
  check_time_keys first
  t send-keys -t first Home
  wait_for_text_in_history first "[F6] Take 5 Minutes" "the key page"
  case "$(row_of first 24)" in *"[F9] Quit Door"*) ;; *) fail "first: the key page is not on row 24" ;; esac
  t send-keys -t first Home
  wait_for_text_in_history first "[HOME] For Help" "the information page"

  t send-keys -t first C-]
  check_console_ended first 0 "after Ctrl-]"
  wait_for_text_in_history first "wallnote: detached from the door at $sock; the door goes on" "the detach message"
  door_running door || fail "door: the door ended when the console detached"

  start_console second "$sock" 80 25
  wait_for_text_in_history second "[HOME] For Help" "the status line on the second console"
  [ "$(time_left_of second)" = $((left + 5)) ] || fail "second: \"Time Left\" is $(time_left_of second)"
  start_console third "$sock" 80 25
  wait_for_text_in_history third "[HOME] For Help" "the status line on the third console"
  check_console_ended second 0 "after a third console attached"
  wait_for_text_in_history second "another console has attached to the door at $sock" "the message of the replaced console"

  # the caller's key still reaches the door while a console watches: the title's pause ends
  local picture
  picture=$(screen_of third | sed -n '1,23p')
  t send-keys -t door Enter
  local end=$((SECONDS + timeout_s))
  while [ "$(screen_of third | sed -n '1,23p')" = "$picture" ]; do
    [ $SECONDS -lt $end ] || fail "third: the caller's key did not move the door on"
    sleep 0.05
  done
  t send-keys -t third F9
  check_exit_code door 0 "after F9 from the console"
  check_console_ended third 0 "after the door ended"
  wait_for_text_in_history third "wallnote: the door at $sock has ended" "the end message"
  [ -e "$sock" ] && fail "door: the console's socket was left behind"
  [ -s "$work/door/stderr" ] && fail "door: something on standard error: $(cat "$work/door/stderr")"
  for s in door first second third; do t kill-session -t "$s"; done
}

# 3. A console pane of 60 x 20 gets the size notice; grown to 80 x 25 it shows the door.
check_small() {
  start_door smalldoor
  local sock="$work/smalldoor/console.sock"
  wait_for_file "$sock" "smalldoor: the console's socket was not made"
  start_console small "$sock" 60 20
  wait_for_text_in_history small "needs a terminal of at least 80 x 25" "the size notice"
  wait_for_text_in_history small "60 x 20" "the terminal's size in the notice"
  t resize-window -t small -x 80 -y 25
  wait_for_text_in_history small "[HOME] For Help" "the door's screen after the pane grew"
  kill -TERM "$(cat "$work/smalldoor/pid")"
  check_console_ended small 0 "after the door ended by SIGTERM"
  check_exit_code smalldoor 143 "after SIGTERM"
  t kill-session -t smalldoor
  t kill-session -t small
}

# 4. A door killed outright: its console says so; the socket it left is taken by the next
# door at the same path.
check_stale() {
  start_door killed
  local sock="$work/killed/console.sock"
  wait_for_file "$sock" "killed: the console's socket was not made"
  start_console orphan "$sock" 80 25
  wait_for_text_in_history orphan "[HOME] For Help" "the status line"
  kill -KILL "$(cat "$work/killed/pid")"
  check_console_ended orphan 1 "after the door was killed"
  wait_for_text_in_history orphan "wallnote: the door at $sock has gone without a goodbye" "the message of a vanished door"
  [ -S "$sock" ] || fail "killed: no stale socket was left to replace"
  t kill-session -t killed
  rm -f "$work/killed/pid" "$work/killed/rc"
  start_pane killed 80 25 "$work/killed/run.sh"
  start_console again "$sock" 80 25
  wait_for_text_in_history again "[HOME] For Help" "the status line of the door that took the stale socket"
  [ -s "$work/killed/stderr" ] && fail "killed: the second door complained: $(cat "$work/killed/stderr")"
  t send-keys -t again F9
  check_console_ended again 0 "after F9"
  for s in killed orphan again; do t kill-session -t "$s"; done
}

# 5. Where the console cannot listen the door runs without it and says why in one line;
# where no door listens the console says so; a second door cannot take a live socket.
check_bad() {
  local dir="$work/bad" line
  mkdir -p "$dir" && cp -R "$examples"/. "$dir"/
  printf 'the sysop keeps notes here\n' > "$dir/notes"
  for target in "$dir/notes" "$dir/missing/console.sock"; do
    # no drop file here: the door ends at once, after saying why it runs without the console
    (cd "$dir" && WALLNOTE_CONSOLE="$target" "$binary" wallnote.cfg < /dev/null > /dev/null 2> "$dir/stderr")
    line=$(grep -F "WALLNOTE_CONSOLE" "$dir/stderr")
    case "$target" in
      */notes) want="wallnote: WALLNOTE_CONSOLE: $target exists and is not a socket" ;;
      *) want="wallnote: WALLNOTE_CONSOLE: cannot listen on $target: No such file or directory (its folder does not exist)" ;;
    esac
    case "$line" in "$want"*"; running without the console") ;; *) fail "bad: for $target the door said \"$line\"" ;; esac
  done
  [ "$(cat "$dir/notes")" = "the sysop keeps notes here" ] || fail "bad: the file in the way was changed"

  start_console nodoor "$dir/no.sock" 80 25
  check_console_ended nodoor 1 "without a door"
  wait_for_text_in_history nodoor "wallnote: no door listens on $dir/no.sock (there is no such socket)" "the message without a door"

  start_door live
  wait_for_file "$work/live/console.sock" "live: the console's socket was not made"
  (cd "$dir" && WALLNOTE_CONSOLE="$work/live/console.sock" "$binary" wallnote.cfg < /dev/null > /dev/null 2> "$dir/stderr")
  grep -qF "another program (another door?) listens on $work/live/console.sock already" "$dir/stderr" ||
    fail "bad: a second door on a live socket said \"$(cat "$dir/stderr")\""
  [ -S "$work/live/console.sock" ] || fail "live: the second door removed the first door's socket"
  door_running live || fail "live: the door ended"
  kill -TERM "$(cat "$work/live/pid")"
  wait_for_file "$work/live/rc" "live: the door did not end"
  t kill-session -t nodoor
  t kill-session -t live
}

# 2. F10 from the console starts chat mode: the sysop's and the caller's keys show in their
# panes on the console, Esc ends it. Alt+D runs no shell (the console is no terminal to hand
# a program) and the door goes on. F9 ends the door.
check_chat() {
  start_door chatdoor
  local sock="$work/chatdoor/console.sock"
  wait_for_file "$sock" "chatdoor: the console's socket was not made"
  start_console chat "$sock" 80 25
  wait_for_text_in_history chat "[HOME] For Help" "the status line"
  t send-keys -t chat F10
  wait_for_text_in_history chat "[ Chat Mode ]" "the chat's divider"
  t send-keys -t chat "hello caller"
  wait_for_text_in_history chat "hello caller" "the sysop's text in chat"
  t send-keys -t chatdoor "hi sysop"
  wait_for_text_in_history chat "hi sysop" "the caller's text in chat"
  t send-keys -t chat Escape
  local end=$((SECONDS + timeout_s))
  while screen_of chat | grep -qF "[ Chat Mode ]"; do
    [ $SECONDS -lt $end ] || fail "chat: Esc did not end chat mode"
    sleep 0.05
  done
  wait_for_text_in_history chat "- Any Key -" "the title's pause after the chat"

  # Alt+D from a console: no shell runs, and the caller is told of none; F6 after it still
  # reaches the door, so the key was taken and passed over
  local left
  left=$(time_left_of chat)
  t send-keys -t chat M-d
  t send-keys -t chat F6
  wait_for_time_left chat $((left - 5)) "after Alt+D and F6"
  local door_pid
  door_pid=$(cat "$work/chatdoor/pid")
  screen_of chatdoor | grep -qF "dropped to DOS" && fail "chat: the caller was told of a shell that does not run"
  screen_of chat | grep -qF "Type EXIT to return" && fail "chat: the console shows a shell's notice"
  local children
  children=$(grep -lE "^PPid:[[:space:]]+$door_pid\$" /proc/[0-9]*/status 2>/dev/null)
  [ -z "$children" ] || fail "chat: Alt+D from a console started a program ($children)"
  door_running chatdoor || fail "chatdoor: the door ended after Alt+D"
  wait_for_text_in_history chat "[HOME] For Help" "the status line after Alt+D"

  t send-keys -t chat F9
  wait_for_file "$work/chatdoor/rc" "chatdoor: F9 did not end the door"
  check_console_ended chat 0 "after the door ended"
  t kill-session -t chatdoor
  t kill-session -t chat
}

run_in_turn check_
