#!/usr/bin/env bash
# Bad input from a caller over a real socket: the door runs on a tcp: line with no terminal,
# and socat plays the caller, sending telnet junk (a subnegotiation that never ends, one of a
# megabyte, IAC as the last byte of a read), NUL and 8-bit bytes, floods the door reads and
# floods it does not, and resets the connection in the middle of the title. Every case must
# end the door by itself with exit code 0 and nothing on standard error but its notice of
# where it listens (so no sanitizer report, no run-time error), and leave wnote.dat either
# unchanged or with exactly the post the caller meant, with no telnet byte in it.
#
# usage: hostile_caller_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER] [CASES]
# CASES is a comma-separated choice of endless_subnegotiation, megabyte_subnegotiation,
# split_commands, nul_and_8bit, line_flood, unread_flood and reset_in_title (default: all;
# they run side by side). Exit status 0 when every case passes, 1 when one fails (with its
# reason), 77 when socat is missing.
# KEEP_WORK=1 keeps the work folder and names it; TIMEOUT_S sets the wait for each door's end.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need socat
use_binary "${1:-}"
use_examples "${2:-}"
choose "endless_subnegotiation megabyte_subnegotiation split_commands nul_and_8bit line_flood unread_flood reset_in_title" \
  "${3:-}" case
# a sanitizer build takes a few times longer over the floods
timeout_s=${TIMEOUT_S:-60}

make_work

# Telnet (RFC 854) bytes as printf escapes.
IAC='\377' SB='\372' SE='\360' WILL='\373' NOP='\361' TTYPE='\030'

# The folder of one case: the example configuration, a wall of one post (so the title's
# pause is the only one before the question), kept to compare, and the DOOR.SYS of a caller
# on COM2 (see write_door_sys).
prepare_folder() {  # name
  local dir="$work/$1"
  mkdir -p "$dir" && cp "$examples/wallnote.cfg" "$dir"/
  printf '%s\r\n' "Ann" "hello" "there" > "$dir/wnote.dat"
  keep_wall "$1"
  write_door_sys "$dir/DOOR.SYS"
}

# Starts the door on a free port with no terminal and waits until it listens; the port in
# $port.
start_door() {  # name
  local dir="$work/$1"
  (
    cd "$dir" || exit 1
    WALLNOTE_COM2=tcp:127.0.0.1:0 "$binary" wallnote.cfg < /dev/null > "$dir/door.out" 2> "$dir/door.err" &
    note_pid $!
    echo $! > "$dir/pid"
    wait $!
    echo $? > "$dir/rc.tmp" && mv "$dir/rc.tmp" "$dir/rc"
  ) &
  keep_trying 10 port_noted "$1" || fail "$1: the door did not say where it listens: $(cat "$dir/door.err")"
}

# Sets $port once the door's standard error has its notice.
port_noted() {  # name
  port=""
  [ -f "$work/$1/door.err" ] && port=$(port_in_notice < "$work/$1/door.err")
  [ -n "$port" ]
}

# The caller: the output of the named function goes to the door; what the door sends is kept
# in caller.out. With "keep" the caller stays connected after its last byte (until the door
# ends); without, its end of input closes the connection as a hang-up.
run_caller() {  # name function [keep]
  local dir="$work/$1" address=STDIO
  [ "${3:-}" = keep ] && address=STDIO,ignoreeof
  "$2" | socat -t 2 "$address" "TCP:127.0.0.1:$port" > "$dir/caller.out" 2> "$dir/caller.err" &
  note_pid $!
}

# Waits until the door has ended by itself, then checks its exit code and standard error.
check_door_end() {  # name
  local dir="$work/$1"
  if ! keep_trying "$timeout_s" test -f "$dir/rc"; then
    local pid state="gone"
    pid=$(cat "$dir/pid" 2>/dev/null)
    [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] && state="$(cut -d' ' -f3 "/proc/$pid/stat"), waiting in $(cat "/proc/$pid/wchan")"
    fail "$1: the door did not end within ${timeout_s}s (door: $state; the caller got $(wc -c < "$dir/caller.out" 2>/dev/null) bytes; caller: $(head -c 300 "$dir/caller.err" 2>/dev/null))"
  fi
  [ "$(cat "$dir/rc")" = 0 ] || fail "$1: exit code $(cat "$dir/rc"): $(grep -v 'waiting for a caller' "$dir/door.err" | head -c 600)"
  local said
  said=$(grep -v 'waiting for a caller on' "$dir/door.err")
  [ -z "$said" ] || fail "$1: the door said on standard error: $(printf '%s' "$said" | head -c 600)"
}

# The post as check_posted has it, with no telnet byte (IAC) in it.
check_clean_post() {  # name line1 line2
  check_posted "$@"
  added_to_wall "$1" | LC_ALL=C grep -q $'\xff' && fail "$1: an IAC byte in the post"
  return 0
}

# The keys from the title's pause to the first line of a post: any key, Y to post, N for no
# handle.
to_the_post() { printf ' yn'; }

# --- a subnegotiation that never ends swallows everything after it: nothing is saved, and
# the caller's hang-up still ends the door.
endless_subnegotiation_caller() {
  to_the_post
  sleep 0.3
  printf "Before${IAC}${SB}${TTYPE}xx\\rAfter\\ry"
  sleep 0.5
}
case_endless_subnegotiation() {
  prepare_folder endless_subnegotiation
  start_door endless_subnegotiation
  run_caller endless_subnegotiation endless_subnegotiation_caller
  check_door_end endless_subnegotiation
  check_wall_unchanged endless_subnegotiation
}

# --- a subnegotiation of a megabyte of every byte value (IAC doubled inside it) in the
# middle of a word: none of it reaches the post.
megabyte_subnegotiation_caller() {
  to_the_post
  printf "Hel${IAC}${SB}${TTYPE}"
  head -c 1048576 /dev/urandom | LC_ALL=C sed 's/\xff/\xff\xff/g'
  printf "${IAC}${SE}lo\\rWorld\\ry"
}
case_megabyte_subnegotiation() {
  prepare_folder megabyte_subnegotiation
  start_door megabyte_subnegotiation
  run_caller megabyte_subnegotiation megabyte_subnegotiation_caller keep
  check_door_end megabyte_subnegotiation
  check_clean_post megabyte_subnegotiation "Hello" "World"
}

# --- IAC as the last byte of a read, again and again: a command, a negotiation and a
# subnegotiation each split across reads.
split_commands_caller() {
  local piece
  for piece in ' yn' "Hel${IAC}" "${NOP}lo\\r${IAC}" "${WILL}" "${TTYPE}Wor${IAC}" "${SB}${TTYPE}\\000xterm${IAC}" \
    "${SE}ld\\ry"; do
    printf "$piece"
    sleep 0.2
  done
}
case_split_commands() {
  prepare_folder split_commands
  start_door split_commands
  run_caller split_commands split_commands_caller keep
  check_door_end split_commands
  check_clean_post split_commands "Hello" "World"
  # the door refused the caller's offer of a terminal type
  LC_ALL=C grep -q "$(printf "${IAC}\\376${TTYPE}")" "$work/split_commands/caller.out" ||
    fail "split_commands: the door did not answer WILL TERMINAL-TYPE with DONT"
}

# --- NUL, control and 8-bit bytes typed into a post: the control bytes are left out, the
# code page 437 characters kept.
nul_and_8bit_caller() {
  to_the_post
  printf 'H\000i\333\200!\r\001\260\261\262 \341\033\r'
  sleep 0.2
  printf 'y'
}
case_nul_and_8bit() {
  prepare_folder nul_and_8bit
  start_door nul_and_8bit
  run_caller nul_and_8bit nul_and_8bit_caller keep
  check_door_end nul_and_8bit
  check_clean_post nul_and_8bit "$(printf 'Hi\333\200!')" "$(printf '\260\261\262 \341')"
}

# --- a flood of 64 KB with no line end, sixteen times what the door holds, sent before the
# door reads a byte: the line keeps its 79 characters and the door goes on.
line_flood_caller() {
  to_the_post
  head -c 65536 /dev/zero | tr '\0' 'A'
  printf '\rB\ry'
}
case_line_flood() {
  prepare_folder line_flood
  start_door line_flood
  run_caller line_flood line_flood_caller keep
  check_door_end line_flood
  check_clean_post line_flood "$(printf 'A%.0s' $(seq 1 79))" "B"
}

# --- a flood of a megabyte that the door never reads: it takes one key at the title's pause
# and one at the question (a no), and ends with the rest unread.
unread_flood_caller() { head -c 1048576 /dev/zero | tr '\0' 'x'; }
case_unread_flood() {
  prepare_folder unread_flood
  start_door unread_flood
  run_caller unread_flood unread_flood_caller
  check_door_end unread_flood
  check_wall_unchanged unread_flood
  grep -qaF "NO" "$work/unread_flood/caller.out" || fail "unread_flood: the caller did not get the answer NO"
}

# --- the caller has the first bytes of the title when its connection is reset: killed with
# SO_LINGER 0 on its socket, its system answers the door with a reset.
case_reset_in_title() {
  prepare_folder reset_in_title
  start_door reset_in_title
  local dir="$work/reset_in_title"
  # made before the caller starts, so that the wait below never reads a file not there yet
  : > "$dir/caller.out"
  socat -u -b 64 "TCP:127.0.0.1:$port,linger=0" STDOUT > "$dir/caller.out" 2> "$dir/caller.err" &
  local caller=$!
  note_pid $caller
  local end=$((SECONDS + 10))
  while [ $SECONDS -lt $end ] && [ "$(wc -c < "$dir/caller.out")" -lt 300 ]; do sleep 0.01; done
  kill -KILL $caller
  check_door_end reset_in_title
  check_wall_unchanged reset_in_title
}

run_side_by_side case_
