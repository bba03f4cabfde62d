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

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
binary=$(realpath "${1:-$repo/build/dev/wallnote}")
examples=$(realpath "${2:-$repo/examples}")
all_checks="telnet telnet_hangup stdio stdio_hangup serial serial_hangup"
checks=",${3:-${all_checks// /,}},"
timeout_s=15

for program in tmux telnet socat setsid; do
  command -v "$program" >/dev/null 2>&1 || { echo "SKIP: $program is not installed"; exit 77; }
done
[ -x "$binary" ] || { echo "FAIL: no program at $binary"; exit 1; }
[ -f "$examples/wallnote.cfg" ] || { echo "FAIL: no wallnote.cfg in $examples"; exit 1; }

work=$(mktemp -d)
socket="wallnote-remote-$$"
cat > "$work/tmux.conf" <<'CONF'
set -g remain-on-exit on
set -g status off
set -g default-terminal tmux-256color
set -g history-limit 2000
CONF
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
# every process a check starts outside tmux notes its id in $work/pids
cleanup() {
  t kill-server >/dev/null 2>&1
  if [ -f "$work/pids" ]; then
    while read -r pid; do kill "$pid" 2>/dev/null; done < "$work/pids"
  fi
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; [ -n "${KEEP_WORK:-}" ] && echo "kept $work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# The folder of one check: the example configuration and wall, and the DOOR.SYS of a caller
# on COM2 at 38400 with ANSI graphics and security level 100 (as GAP BBSes write it).
prepare_folder() {  # name
  local dir="$work/$1"
  mkdir -p "$dir" && cp -R "$examples"/. "$dir"/
  printf '%s\r\n' "COM2:" 38400 8 1 38400 Y Y Y Y "JOHN DOE" "ANYTOWN, ST" 555-555-1212 555-555-1212 SECRET \
    100 42 12/21/26 3600 60 GR 23 Y 1,2,3,4 1 12/31/99 0 0 0 999 'C:\BBS\FILES.LST' "" "" "JOHN DOE" "" "" \
    12:00 Y N Y 7 0 01/01/80 10:00 10:05 32768 0 0 0 "Some comment" 0 10 0 > "$dir/DOOR.SYS"
  cp "$dir/wnote.dat" "$dir/wnote.before"
}

# A pane that runs the door in the check's folder with WALLNOTE_COM2 set to the line, and
# notes its standard error and exit code.
start_door_pane() {  # name line
  local dir="$work/$1"
  cat > "$dir/door.sh" <<RUN
#!/bin/sh
cd "$dir"
WALLNOTE_COM2='$2' "$binary" wallnote.cfg 2> "$dir/stderr"
echo \$? > "$dir/rc.tmp" && mv "$dir/rc.tmp" "$dir/rc"
RUN
  t new-session -d -s "$1_door" -x 80 -y 25 "sh $dir/door.sh" || fail "$1: tmux did not start the door"
}

# A pane that runs a caller's program.
start_caller_pane() {  # name command...
  local name=$1
  shift
  t new-session -d -s "${name}_caller" -x 80 -y 25 "$@" || fail "$name: tmux did not start the caller"
}

screen_of() { t capture-pane -p -t "$1"; }
history_of() { t capture-pane -p -S -2000 -t "$1"; }
last_line_of() { screen_of "$1" | grep -v '^ *$' | tail -n 1; }

wait_for_text() {  # pane text what
  local end=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $end ]; do
    history_of "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "$1: $3 did not appear within ${timeout_s}s (wanted \"$2\")"
}

wait_for_file() {  # path what
  local end=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $end ]; do
    [ -e "$1" ] && return 0
    sleep 0.05
  done
  fail "$2 within ${timeout_s}s"
}

# Answers each "- Any Key -" pause with a space once it is the last line shown, until the
# last line shows the text.
answer_pauses_until() {  # pane text
  local end=$((SECONDS + timeout_s)) answered="" screen last
  while [ $SECONDS -lt $end ]; do
    screen=$(screen_of "$1")
    last=$(printf '%s\n' "$screen" | grep -v '^ *$' | tail -n 1)
    case "$last" in *"$2"*) return 0 ;; esac
    if [[ "$last" == *"- Any Key -"* && "$screen" != "$answered" ]]; then
      t send-keys -t "$1" Space
      answered=$screen
    fi
    sleep 0.05
  done
  fail "$1: \"$2\" did not come within ${timeout_s}s; last line: \"$(last_line_of "$1")\""
}

# A foreground colour as tmux gives it with capture-pane -e: one of the eight, bright or not.
colour=$'\e\\[([0-9]+;)*(3[1-7]|9[1-7]|38;5;[0-9]+)(;[0-9]+)*m'

# The caller sees the title and the wall in colour, then reaches the first line of a post.
see_title_and_wall() {  # pane
  wait_for_text "$1" "- Any Key -" "the title's pause"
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
  wait_for_text "$1" "Post using a handle?" "the question for a handle"
  t send-keys -t "$1" n
  wait_for_text "$1" "You have 2 lines" "the post's lines"
}

# The caller writes two lines and saves them.
post() {  # pane line1 line2
  t send-keys -t "$1" "$2" Enter
  wait_for_text "$1" "$2" "the echo of the first line"
  t send-keys -t "$1" "$3" Enter
  wait_for_text "$1" "Do you wish to save this Wallnote?" "the question to save"
  t send-keys -t "$1" y
}

# The caller types part of a line and is gone before Enter.
type_without_enter() {  # pane text
  t send-keys -t "$1" "$2"
  wait_for_text "$1" "$2" "the echo of what the caller typed"
}

check_exit_code() {  # name wanted why
  wait_for_file "$work/$1/rc" "$1: the door did not end"
  [ "$(cat "$work/$1/rc")" = "$2" ] || fail "$1: exit code $(cat "$work/$1/rc") $3, wanted $2 (stderr: $(head -c 300 "$work/$1/stderr"))"
}

check_posted() {  # name line1 line2
  local dir="$work/$1"
  { cat "$dir/wnote.before"; printf '%s\r\n' "JOHN DOE" "$2" "$3"; } > "$dir/wnote.expected"
  cmp -s "$dir/wnote.expected" "$dir/wnote.dat" ||
    fail "$1: wnote.dat is not the old wall and the post: $(tail -c 120 "$dir/wnote.dat" | od -c | head -5)"
}

check_wall_unchanged() {  # name
  cmp -s "$work/$1/wnote.before" "$work/$1/wnote.dat" || fail "$1: wnote.dat changed: $(tail -c 120 "$work/$1/wnote.dat")"
}

carrier_message="Loss of Carrier Detected!  Returning to BBS!"

# --- telnet: the door listens on a free port; the telnet client connects.
telnet_caller() {  # name
  prepare_folder "$1"
  start_door_pane "$1" "tcp:127.0.0.1:0"
  wait_for_text "$1_door" "waiting for a caller on 127.0.0.1:" "the door's notice"
  local port
  port=$(history_of "$1_door" | sed -n 's/.*waiting for a caller on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' | head -n 1)
  [ -n "$port" ] || fail "$1: no port in the door's notice"
  start_caller_pane "$1" "telnet 127.0.0.1 $port; echo \$? > $work/$1/telnet.rc"
  see_title_and_wall "$1_caller"
  wait_for_text "$1_door" "(38400)" "the caller's speed on the door's status line"
}

check_telnet() {
  telnet_caller telnet
  post telnet_caller "Hello from telnet" "a second line, posted"
  check_exit_code telnet 0 "after the post"
  check_posted telnet "Hello from telnet" "a second line, posted"
  wait_for_text telnet_caller "Connection closed by foreign host." "the end of the connection"
}

check_telnet_hangup() {
  telnet_caller telnet_hangup
  type_without_enter telnet_hangup_caller "never saved"
  # the client's escape character, then its quit command: the client closes the connection
  t send-keys -t telnet_hangup_caller C-]
  wait_for_text telnet_hangup_caller "telnet>" "the client's prompt"
  t send-keys -t telnet_hangup_caller quit Enter
  check_exit_code telnet_hangup 0 "after the client closed"
  wait_for_text telnet_hangup_door "$carrier_message" "the loss-of-carrier message on the local screen"
  check_wall_unchanged telnet_hangup
}

# --- stdio: the door runs on the caller's terminal (the pane), in a session of its own as a
# BBS starts it, so that the terminal is its line and not its controlling terminal.
stdio_caller() {  # name
  prepare_folder "$1"
  local dir="$work/$1"
  cat > "$dir/door.sh" <<RUN
#!/bin/sh
cd "$dir"
echo \$\$ >> "$work/pids"
stty -g > "$dir/stty.before"
WALLNOTE_COM2=stdio "$binary" wallnote.cfg 2> "$dir/stderr"
echo \$? > "$dir/rc.tmp" && mv "$dir/rc.tmp" "$dir/rc"
stty -g > "$dir/stty.after" 2>/dev/null
RUN
  start_caller_pane "$1" "setsid -w sh $dir/door.sh"
  see_title_and_wall "$1_caller"
}

check_stdio() {
  stdio_caller stdio
  post stdio_caller "Hello over stdio" "on a pseudo-terminal"
  check_exit_code stdio 0 "after the post"
  check_posted stdio "Hello over stdio" "on a pseudo-terminal"
  wait_for_file "$work/stdio/stty.after" "stdio: no terminal settings after the door"
  cmp -s "$work/stdio/stty.before" "$work/stdio/stty.after" ||
    fail "stdio: the terminal was not given back as it was: $(cat "$work/stdio/stty.before") -> $(cat "$work/stdio/stty.after")"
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
  echo $! >> "$work/pids"
  wait_for_file "$dir/caller.tty" "$1: socat made no pseudo-terminal for the caller"
  start_caller_pane "$1" "socat STDIO,raw,echo=0 $dir/caller.tty,raw,echo=0"
  wait_for_file "$dir/door.tty" "$1: socat made no pseudo-terminal for the door"
  start_door_pane "$1" "$dir/door.tty"
  see_title_and_wall "$1_caller"
  wait_for_text "$1_door" "(38400)" "the caller's speed on the door's status line"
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
  wait_for_text serial_hangup_door "$carrier_message" "the loss-of-carrier message on the local screen"
  check_wall_unchanged serial_hangup
}

chosen=""
for check in $all_checks; do
  case "$checks" in *",$check,"*) chosen="$chosen $check" ;; esac
done
[ -n "$chosen" ] || fail "no known check in \"${3:-}\" ($all_checks)"
declare -A running
for check in $chosen; do
  ("check_$check") > "$work/$check.out" 2>&1 &
  running[$check]=$!
done
failed=0
for check in $chosen; do
  if ! wait "${running[$check]}"; then
    failed=1
    cat "$work/$check.out"
  fi
done
[ $failed -eq 0 ] || exit 1
echo "PASS:$chosen"
exit 0
