#!/usr/bin/env bash
# A remote caller end to end with real programs, each in a tmux pane: Debian's telnet client
# on a tcp: line, a terminal on stdio, and a terminal program (socat) on a serial device that
# is one end of a pseudo-terminal pair. Each kind of line is run twice: a caller who sees the
# title and the wall in colour and posts, and a caller who closes the client while typing a
# post, which ends the door with the loss-of-carrier message and exit code 0.
#
# The caller's terminal is UTF-8 and the door sends code page 437, so what is compared is
# what does not depend on that: colour escapes in the caller's pane (capture-pane -e), ASCII
# text, the exit code, and wnote.dat byte for byte. With stdio the door has no screen of its
# own, and a caller who hung up reads nothing more: there the exit code and the wall tell.
#
# usage: remote_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER] [CHECKS]
# CHECKS is a comma-separated choice of telnet, telnet_hangup, stdio, stdio_hangup, serial
# and serial_hangup (default: all; they run side by side). Exit status 0 when every check
# passes, 1 when one fails (with its reason), 77 when tmux, telnet, socat or setsid is missing.
# KEEP_WORK=1 keeps the work folder (the doors' files, standard error, exit codes) and names it.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need tmux telnet socat setsid
use_binary "${1:-}"
use_examples "${2:-}"
choose "telnet telnet_hangup stdio stdio_hangup serial serial_hangup" "${3:-}"
timeout_s=60
history_options="-S -2000"

make_work
start_tmux wallnote-remote

# After a failure: the end of what the pane last waited for has shown.
fail_context() {
  [ -n "${last_pane:-}" ] || return 0
  echo "--- $last_pane"
  history_of "$last_pane" 2>/dev/null | grep -v '^ *$' | tail -n 12
}

# The folder of one check: the example configuration and wall, kept to compare, and the
# DOOR.SYS of a caller on COM2 (see write_door_sys).
prepare_folder() {  # name
  door_folder "$1"
  write_door_sys "$work/$1/DOOR.SYS"
  keep_wall "$1"
}

# A pane NAME_door that runs the door in the check's folder with WALLNOTE_COM2 set to the
# line (see start_in_pane for what it notes).
start_door_pane() {  # name line
  start_in_pane "$1" 80 25 --pane "$1_door" -- env WALLNOTE_COM2="$2" "$binary" wallnote.cfg
}

# A pane NAME_caller that runs a caller's program.
start_caller_pane() {  # name shell-command
  start_pane "$1_caller" 80 25 "$2"
}

# A foreground colour as tmux gives it with capture-pane -e: one of the eight, bright or not.
colour=$'\e\\[([0-9]+;)*(3[1-7]|9[1-7]|38;5;[0-9]+)(;[0-9]+)*m'

# The caller sees the title and the wall in colour, then reaches the first line of a post.
see_title_and_wall() {  # pane
  wait_for_text_in_history "$1" "- Any Key -" "the title's pause"
  history_of "$1" | grep -qF "Wallnote v3.4" || fail "$1: no \"Wallnote v3.4\" in the title"
  t capture-pane -e -p -t "$1" | grep -qE "$colour" || fail "$1: no colour in the caller's title"
  answer_pauses_until "$1" "Enter a message?"
  # every post of the wall, its header in colour
  local author
  while IFS= read -r author; do
    history_of "$1" | grep -qF "From: $author" || fail "$1: the wall's post by \"$author\" did not reach the caller"
    t capture-pane -e -p -S -2000 -t "$1" | grep -F "From: " | grep -F "$author" | grep -qE "$colour" ||
      fail "$1: the header of the post by \"$author\" is not in colour"
  done < <(awk 'NR % 3 == 1' "$examples/wnote.dat" | tr -d '\r')
  t send-keys -t "$1" y
  wait_for_text_in_history "$1" "Post using a handle?" "the question for a handle"
  t send-keys -t "$1" n
  wait_for_text_in_history "$1" "You have 2 lines" "the post's lines"
}

# The caller writes two lines and saves them.
post() {  # pane line1 line2
  t send-keys -t "$1" "$2" Enter
  wait_for_text_in_history "$1" "$2" "the echo of the first line"
  t send-keys -t "$1" "$3" Enter
  wait_for_text_in_history "$1" "Do you wish to save this Wallnote?" "the question to save"
  t send-keys -t "$1" y
}

# The caller types part of a line and is gone before Enter.
type_without_enter() {  # pane text
  t send-keys -t "$1" "$2"
  wait_for_text_in_history "$1" "$2" "the echo of what the caller typed"
}

carrier_message="Loss of Carrier Detected!  Returning to BBS!"

# --- telnet: the door listens on a free port; the telnet client connects.
telnet_caller() {  # name
  prepare_folder "$1"
  start_door_pane "$1" "tcp:127.0.0.1:0"
  wait_for_port "$1_door"
  start_caller_pane "$1" "telnet 127.0.0.1 $port; echo \$? > $work/$1/telnet.rc"
  see_title_and_wall "$1_caller"
  wait_for_text_in_history "$1_door" "(38400)" "the caller's speed on the door's status line"
}

check_telnet() {
  telnet_caller telnet
  post telnet_caller "Hello from telnet" "a second line, posted"
  check_exit_code telnet 0 "after the post"
  check_posted telnet "Hello from telnet" "a second line, posted"
  wait_for_text_in_history telnet_caller "Connection closed by foreign host." "the end of the connection"
}

check_telnet_hangup() {
  telnet_caller telnet_hangup
  type_without_enter telnet_hangup_caller "never saved"
  # the client's escape character, then its quit command: the client closes the connection
  t send-keys -t telnet_hangup_caller C-]
  wait_for_text_in_history telnet_hangup_caller "telnet>" "the client's prompt"
  t send-keys -t telnet_hangup_caller quit Enter
  check_exit_code telnet_hangup 0 "after the client closed"
  wait_for_text_in_history telnet_hangup_door "$carrier_message" "the loss-of-carrier message on the local screen"
  check_wall_unchanged telnet_hangup
}

# --- stdio: the door runs on the caller's terminal (the pane), in a session of its own as a
# BBS starts it, so that the terminal is its line and not its controlling terminal.
stdio_caller() {  # name
  prepare_folder "$1"
  start_in_pane "$1" 80 25 --pane "$1_caller" --own-session -- env WALLNOTE_COM2=stdio "$binary" wallnote.cfg
  see_title_and_wall "$1_caller"
}

check_stdio() {
  stdio_caller stdio
  post stdio_caller "Hello over stdio" "on a pseudo-terminal"
  check_exit_code stdio 0 "after the post"
  check_posted stdio "Hello over stdio" "on a pseudo-terminal"
  check_terminal_restored stdio
}

check_stdio_hangup() {
  stdio_caller stdio_hangup
  type_without_enter stdio_hangup_caller "never saved"
  t kill-pane -t stdio_hangup_caller  # the terminal hangs up
  # at once and with exit code 0, which of the door's ends only the loss of carrier gives
  # here; nobody is left to read its message
  check_exit_code stdio_hangup 0 "after the terminal hung up"
  [ ! -s "$work/stdio_hangup/stderr" ] || fail "stdio_hangup: the door said \"$(cat "$work/stdio_hangup/stderr")\""
  check_wall_unchanged stdio_hangup
}

# --- serial: socat joins two pseudo-terminals as a null-modem cable would; the door has one
# end as its serial device, the caller's terminal program the other.
serial_caller() {  # name
  prepare_folder "$1"
  local dir="$work/$1"
  socat "pty,raw,echo=0,wait-slave,link=$dir/caller.tty" "pty,raw,echo=0,link=$dir/door.tty" \
    2> "$dir/socat.stderr" &
  note_pid $!
  wait_for_file "$dir/caller.tty" "$1: socat made no pseudo-terminal for the caller"
  start_caller_pane "$1" "socat STDIO,raw,echo=0 $dir/caller.tty,raw,echo=0"
  wait_for_file "$dir/door.tty" "$1: socat made no pseudo-terminal for the door"
  start_door_pane "$1" "$dir/door.tty"
  see_title_and_wall "$1_caller"
  wait_for_text_in_history "$1_door" "(38400)" "the caller's speed on the door's status line"
}

check_serial() {
  serial_caller serial
  post serial_caller "Hello over the cable" "null modem at 38400"
  check_exit_code serial 0 "after the post"
  check_posted serial "Hello over the cable" "null modem at 38400"
}

check_serial_hangup() {
  serial_caller serial_hangup
  type_without_enter serial_hangup_caller "never saved"
  t kill-pane -t serial_hangup_caller  # the caller's program ends; socat's cable goes with it
  check_exit_code serial_hangup 0 "after the caller's program ended"
  wait_for_text_in_history serial_hangup_door "$carrier_message" "the loss-of-carrier message on the local screen"
  check_wall_unchanged serial_hangup
}

run_side_by_side check_
