#!/usr/bin/env bash
# Bad input from a caller over a real socket: the door runs on a tcp: line with no terminal,
# and socat plays the caller, sending telnet junk (a subnegotiation that never ends, one of a
# megabyte, IAC as the last byte of a read), NUL and 8-bit bytes, floods the door reads and
# floods it does not, resets the connection in the middle of the title, and presses cursor
# and function keys (their escape sequences) and Ctrl-R at every prompt, a chat with the
# sysop included (the door then runs in a tmux pane, the sysop's keyboard). Every case must
# end the door by itself with exit code 0 and nothing on standard error but its notice of
# where it listens (so no sanitizer report, no run-time error), and leave wnote.dat either
# unchanged or with exactly the post the caller meant, with no telnet byte in it.
#
# usage: hostile_caller_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER] [CASES]
# CASES is a comma-separated choice of endless_subnegotiation, megabyte_subnegotiation,
# split_commands, nul_and_8bit, line_flood, unread_flood, reset_in_title, the keys_ cases
# (a key's escape sequence, or Ctrl-R, at every prompt), keys_in_chat and lone_escape
# (default: all; they run side by side). Exit status 0 when every case passes, 1 when one
# fails (with its reason), 77 when socat or tmux is missing.
# KEEP_WORK=1 keeps the work folder and names it; TIMEOUT_S sets the wait for each door's end.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need socat tmux
use_binary "${1:-}"
use_examples "${2:-}"
# one line of names (a name before a line end would be left out of the default choice)
choose "endless_subnegotiation megabyte_subnegotiation split_commands nul_and_8bit line_flood unread_flood reset_in_title \
  keys_down keys_up keys_home_tilde keys_home_csi keys_home_seven keys_home_ss3 keys_f1_ss3 keys_f1_eleven keys_ctrl_r \
  keys_in_chat lone_escape" \
  "${3:-}" case
# a sanitizer build takes a few times longer over the floods
timeout_s=${TIMEOUT_S:-60}

make_work
start_tmux wallnote-hostile

# After a failure: the door's screen, for a case that has one.
fail_context() {
  [ -n "${last_pane:-}" ] || return 0
  echo "--- $last_pane"
  t capture-pane -p -t "$last_pane" 2>/dev/null
}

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
    # the callers type ahead of the title, which the questions to a terminal would throw away
    WALLNOTE_COM2=tcp:127.0.0.1:0 WALLNOTE_WRAP=bbs WALLNOTE_CHARSET=cp437 "$binary" wallnote.cfg < /dev/null \
      > "$dir/door.out" 2> "$dir/door.err" &
    note_pid $!
    echo $! > "$dir/pid"
    wait $!
    echo $? > "$dir/rc.tmp" && mv "$dir/rc.tmp" "$dir/rc"
  ) &
  keep_trying "$timeout_s" port_noted "$1" || fail "$1: the door did not say where it listens: $(cat "$dir/door.err")"
}

# The same, with the door in a tmux pane of 80 x 25, whose keys are the sysop's; it notes
# its pid, rc and standard error as start_door does (see start_in_pane), and tells where it
# listens on its screen.
start_door_in_pane() {  # name
  start_in_pane "$1" 80 25 --setup "exec 2> door.err" -- env WALLNOTE_COM2=tcp:127.0.0.1:0 WALLNOTE_WRAP=bbs \
    WALLNOTE_CHARSET=cp437 "$binary" wallnote.cfg
  wait_for_port "$1"
}

# Sets $port once the door's standard error has its notice.
port_noted() {  # name
  port=""
  [ -f "$work/$1/door.err" ] && port=$(port_in_notice < "$work/$1/door.err")
  [ -n "$port" ]
}

# The caller: the output of the named function goes to the door; what the door sends is kept
# in caller.out. With "keep" the caller stays connected after its last byte (until the door
# ends); without, its end of input closes the connection as a hang-up, and socat still reads
# what the door sends until the door closes its end (-t bounds only a door that never does).
run_caller() {  # name function [keep]
  local dir="$work/$1" address=STDIO
  [ "${3:-}" = keep ] && address=STDIO,ignoreeof
  : > "$dir/caller.out"
  "$2" | socat -t "$timeout_s" "$address" "TCP:127.0.0.1:$port" > "$dir/caller.out" 2> "$dir/caller.err" &
  note_pid $!
}

# The door has sent the text to the caller, past the first given bytes of what it sent.
sent_to_caller() {  # name text [bytes-before]
  tail -c +"$((${3:-0} + 1))" "$work/$1/caller.out" | LC_ALL=C grep -qaF -- "$2"
}

# What the door has sent to the caller so far, in bytes.
sent_so_far() { wc -c < "$work/$1/caller.out"; }

# In a caller: waits until the door has sent the text (past the first given bytes), so that
# the next bytes reach the door where they are meant to. When it never comes the caller
# stops (a hang-up) and notes why, which check_door_end tells.
caller_waits_for() {  # name text [bytes-before]
  keep_trying "$timeout_s" sent_to_caller "$@" && return 0
  echo "the door did not send \"$2\" within ${timeout_s}s" > "$work/$1/caller.failed"
  return 1
}

# Waits until the door has ended by itself, then checks its exit code and standard error.
check_door_end() {  # name
  local dir="$work/$1"
  if ! keep_trying "$timeout_s" test -f "$dir/rc"; then
    [ -f "$dir/caller.failed" ] && fail "$1: $(cat "$dir/caller.failed")"
    local pid state="gone"
    pid=$(cat "$dir/pid" 2>/dev/null)
    [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] && state="$(cut -d' ' -f3 "/proc/$pid/stat"), waiting in $(cat "/proc/$pid/wchan")"
    fail "$1: the door did not end within ${timeout_s}s (door: $state; the caller got $(wc -c < "$dir/caller.out" 2>/dev/null) bytes; caller: $(head -c 300 "$dir/caller.err" 2>/dev/null))"
  fi
  [ ! -f "$dir/caller.failed" ] || fail "$1: $(cat "$dir/caller.failed")"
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
  caller_waits_for endless_subnegotiation "You have 2 lines" || return
  printf "Before${IAC}${SB}${TTYPE}xx\\rAfter\\ry"
  # the door has read up to the subnegotiation before the hang-up
  caller_waits_for endless_subnegotiation "Before" || return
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
# subnegotiation each split across reads. Each piece waits for the door's echo of the one
# before, so the door has read it; a piece the door does not echo gets a short pause instead,
# which a slow door may merge with the next (the case then checks less, but still holds).
split_commands_caller() {
  local i piece echo before pieces=(' yn' "You have 2 lines" "Hel${IAC}" "Hel" "${NOP}lo\\r${IAC}" "lo" "${WILL}" ""
    "${TTYPE}Wor${IAC}" "Wor" "${SB}${TTYPE}\\000xterm${IAC}" "" "${SE}ld\\ry" "")
  for ((i = 0; i < ${#pieces[@]}; i += 2)); do
    piece=${pieces[i]} echo=${pieces[i + 1]} before=$(sent_so_far split_commands)
    printf "$piece"
    if [ -n "$echo" ]; then
      caller_waits_for split_commands "$echo" "$before" || return
    else
      sleep 0.2
    fi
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
  caller_waits_for nul_and_8bit "Do you wish to save this Wallnote?" || return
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
# The door ends with most of the flood unread, so its system answers the caller's next bytes
# with a reset. The caller reads in a process of its own (cat), which reads all that came
# before the reset; a caller that stops at its first failed write (socat) may not.
unread_flood_caller() { head -c 1048576 /dev/zero | tr '\0' 'x'; }
case_unread_flood() {
  prepare_folder unread_flood
  start_door unread_flood
  local dir="$work/unread_flood"
  : > "$dir/caller.out"
  (
    exec 3<> "/dev/tcp/127.0.0.1/$port" || exit 1
    cat <&3 > "$dir/caller.out" 2> "$dir/caller.err" &
    unread_flood_caller >&3 2> /dev/null
    wait
  ) &
  note_pid $!
  check_door_end unread_flood
  check_wall_unchanged unread_flood
  keep_trying "$timeout_s" sent_to_caller unread_flood "NO" || fail "unread_flood: the caller did not get the answer NO"
}

title_begun() { [ "$(wc -c < "$1")" -ge 300 ]; }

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
  keep_trying "$timeout_s" title_begun "$dir/caller.out" ||
    fail "reset_in_title: the caller got $(wc -c < "$dir/caller.out") bytes of the title within ${timeout_s}s"
  kill -KILL $caller
  check_door_end reset_in_title
  check_wall_unchanged reset_in_title
}

# --- a key that the terminal sends as an escape sequence, pressed at every prompt before the
# key meant there: at the title's pause, at "Enter a message? y/N", at "Post using a handle?
# (y/N)", inside both lines of the post and at "Do you wish to save". Each press is one key:
# none of its bytes answers a prompt or goes into the post. Ctrl-R, the same way, draws the
# caller's screen again each time.
key_sequence() {  # case name
  case "$1" in
    keys_down) printf '\033[B' ;;
    keys_up) printf '\033[A' ;;
    keys_home_tilde) printf '\033[1~' ;;
    keys_home_csi) printf '\033[H' ;;
    keys_home_seven) printf '\033[7~' ;;
    keys_home_ss3) printf '\033OH' ;;
    keys_f1_ss3) printf '\033OP' ;;
    keys_f1_eleven) printf '\033[11~' ;;
    keys_ctrl_r) printf '\022' ;;
  esac
}
keys_caller() {  # the case in $keys_name
  local name=$keys_name
  caller_waits_for "$name" "- Any Key -" || return
  key_sequence "$name"; printf ' '
  caller_waits_for "$name" "Enter a message?" || return
  key_sequence "$name"; printf 'y'
  caller_waits_for "$name" "Post using a handle?" || return
  key_sequence "$name"; printf 'n'
  caller_waits_for "$name" "You have 2 lines" || return
  printf 'He'; key_sequence "$name"; printf 'llo'; key_sequence "$name"; printf '\r'
  printf 'Wor'; key_sequence "$name"; printf 'ld\r'
  caller_waits_for "$name" "Do you wish to save" || return
  key_sequence "$name"; printf 'y'
  caller_waits_for "$name" "YES" "$(($(sent_so_far "$name") - 20))" || return
}
run_keys_case() {  # case name
  keys_name=$1
  prepare_folder "$1"
  start_door "$1"
  run_caller "$1" keys_caller keep
  check_door_end "$1"
  check_clean_post "$1" "Hello" "World"
}
for key_case in keys_down keys_up keys_home_tilde keys_home_csi keys_home_seven keys_home_ss3 keys_f1_ss3 keys_f1_eleven; do
  eval "case_$key_case() { run_keys_case $key_case; }"
done
case_keys_ctrl_r() {
  run_keys_case keys_ctrl_r
  # seven presses, each a repaint from row 1 on
  local repaints
  repaints=$(LC_ALL=C grep -ao $'\033\\[1;1H' "$work/keys_ctrl_r/caller.out" | wc -l)
  [ "$repaints" -ge 7 ] || fail "keys_ctrl_r: $repaints repaints of the caller's screen, not 7"
}

# --- the same keys in a chat: the sysop opens it with F10 at the title's pause, and the
# caller types words with Ctrl-R and every key's sequence in the middle of them. The
# caller's pane holds the words alone, on the door's screen and in what the caller got;
# Ctrl-R has drawn the caller's screen again; the sysop's Escape ends the chat, and the
# session goes on to the post.
chat_keys=(keys_ctrl_r keys_down keys_up keys_home_tilde keys_home_csi keys_home_seven keys_home_ss3 keys_f1_ss3
  keys_f1_eleven)
chat_words=(alpha bravo charlie delta echo foxtrot golf hotel india)
chat_row=12  # the caller's first row in the chat
keys_in_chat_caller() {
  local name=keys_in_chat dir="$work/keys_in_chat" i word begin
  caller_waits_for "$name" "- Any Key -" || return
  caller_waits_for "$name" " Chat Mode " || return
  # from the bar's "[", which comes before its title's colour
  begin=$(LC_ALL=C grep -abo -m 1 -P '\[(\x1b\[[0-9;]*m)* Chat Mode ' "$dir/caller.out" | head -n 1 | cut -d: -f1)
  for i in "${!chat_words[@]}"; do
    word=${chat_words[i]}
    printf '%s' "${word:0:2}"; key_sequence "${chat_keys[i]}"; printf '%s ' "${word:2}"
  done
  # the echo of the last letters: the door has taken all that the caller typed in the chat
  caller_waits_for "$name" "${word:2} " "$begin" || return
  echo "$begin $(sent_so_far "$name")" > "$dir/chat.tmp" && mv "$dir/chat.tmp" "$dir/chat.typed"
  caller_waits_for "$name" "- Any Key -" "$begin" || return
  to_the_post
  caller_waits_for "$name" "You have 2 lines" || return
  printf 'Hello\rWorld\r'
  caller_waits_for "$name" "Do you wish to save" || return
  printf 'y'
  caller_waits_for "$name" "YES" "$(($(sent_so_far "$name") - 20))" || return
}

# What the caller got in the chat, from the bar to the echo of its last letters.
chat_sent() {  # name
  local begin end
  read -r begin end < "$work/$1/chat.typed"
  tail -c +"$((begin + 1))" "$work/$1/caller.out" | head -c "$((end - begin))"
}

case_keys_in_chat() {
  local name=keys_in_chat dir="$work/keys_in_chat" words="${chat_words[*]}"
  prepare_folder "$name"
  start_door_in_pane "$name"
  run_caller "$name" keys_in_chat_caller keep
  wait_for_text "$name" "- Any Key -" "the title's pause"
  t send-keys -t "$name" F10
  wait_for_text "$name" "[ Chat Mode ]" "the chat's bar"
  wait_for_file "$dir/chat.typed" "$name: the caller's chat did not reach the door"
  # the letters typed after the last sequence: once they show, the screen shows all the chat
  local last=${chat_words[-1]}
  wait_for_text "$name" "${last:2}" "the caller's last letters"
  local row
  row=$(row_of "$name" "$chat_row" | sed 's/ *$//')
  [ "$row" = "$words" ] || fail "$name: the caller's row in the chat is \"$row\", wanted \"$words\""
  row=$(row_of "$name" "$((chat_row + 1))" | sed 's/ *$//')
  [ -z "$row" ] || fail "$name: a second row in the caller's pane: \"$row\""
  # what the caller got, past the door's own CSI sequences (its cursor moves and colours) and
  # the bar of the repaint: its own letters and blanks, nothing else
  local junk
  junk=$(chat_sent "$name" | LC_ALL=C sed -E 's/\x1b\[[0-9;]*[@-~]//g; s/\[ Chat Mode \]//g' |
    LC_ALL=C tr -d 'a-z \315' | od -An -c | head -4)
  [ -z "$junk" ] || fail "$name: the caller got more than its own letters in the chat: $junk"
  # Ctrl-R drew the caller's screen again, every row of it down to the last above the status
  # line (23), which the chat itself never writes to
  chat_sent "$name" | LC_ALL=C grep -aqF $'\033[23;1H' ||
    fail "$name: Ctrl-R did not draw the caller's screen again"
  t send-keys -t "$name" Escape
  check_door_end "$name"
  check_clean_post "$name" "Hello" "World"
}

# --- Esc alone at the question is an answer: the default, no.
lone_escape_caller() {
  caller_waits_for lone_escape "- Any Key -" || return
  printf ' '
  caller_waits_for lone_escape "Enter a message?" || return
  printf '\033'
  caller_waits_for lone_escape "NO" || return
}
case_lone_escape() {
  prepare_folder lone_escape
  start_door lone_escape
  run_caller lone_escape lone_escape_caller keep
  check_door_end lone_escape
  check_wall_unchanged lone_escape
}

run_side_by_side case_
