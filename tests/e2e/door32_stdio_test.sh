#!/usr/bin/env bash
# DOOR32.SYS callers on standard input and output end to end: each package's drop file as it
# writes it on Linux for a remote caller (comm type 0 with the caller's speed, the package on
# line 4), the door started in a session of its own on a tmux pane that is the caller's
# terminal, as those packages start a native door. Each shape runs with no COM settings and
# with the README's node script settings (every WALLNOTE_COM<n>=stdio, WALLNOTE_CONSOLE):
# the caller gets the title and the wall; the caller's ESC d and a command line run nothing,
# even with WALLNOTE_SHELL turned on (a marker file stays absent); no status line reaches
# the caller's screen; with the console, the sysop's status line there names the caller by
# the handle with the minutes left. And the sysop's side:
#   local     a local DOOR32.SYS (speed 0) under the node script's settings draws the title
#             and the status line "(LOCAL)" on the door's own terminal; F9 ends it
#   noterm    a local logon with standard input /dev/null ends at once with exit code 66 and
#             one line on standard error
#
# usage: door32_stdio_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER] [CHECKS]
# CHECKS is a comma-separated choice of wwiv5, synchronet, envy, icyboard (each with no COM
# settings), wwiv5_node, synchronet_node, envy_node, icyboard_node, local and noterm
# (default: all; they run side by side). Exit status 0 when every check passes, 1 on a
# failure (with its reason), 77 when tmux or setsid is missing.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need tmux setsid
use_binary "${1:-}"
use_examples "${2:-}"
choose "wwiv5 synchronet envy icyboard wwiv5_node synchronet_node envy_node icyboard_node local noterm" "${3:-}"
timeout_s=30
history_options="-S -2000"

make_work
start_tmux wallnote-door32

# The DOOR32.SYS of each package for a caller on the door's standard input and output: real
# name Jonathan Doe, handle JOHNNY, level 50, 58 minutes (WWIV writes seconds), ANSI.
write_door32() {  # package path
  local lines
  case "$1" in
    wwiv5) lines=(0 0 38400 "WWIV 5.7.2" 1 "Jonathan Doe" JOHNNY 50 3480 1 1) ;;
    synchronet) lines=(0 0 115200 "Synchronet 3.20" 7 "Jonathan Doe" JOHNNY 50 58 1 2) ;;
    envy) lines=(0 -1 57600 "Envy 1.0" 3 "Jonathan Doe" JOHNNY 50 58 1 1) ;;
    icyboard) lines=(0 0 115200 "Icy Board 0.1.6" 1 "Jonathan Doe" JOHNNY 50 58 1 1) ;;
    local) lines=(0 0 0 "Synchronet 3.20" 1 "Jonathan Doe" JOHNNY 50 58 1 1) ;;
  esac
  printf '%s\r\n' "${lines[@]}" > "$2"
}

# The example folder with DOOR32 on line 1 of the configuration and the drop file beside it.
door32_folder() {  # name package
  door_folder "$1"
  sed -i '1s/.*/DOOR32\r/' "$work/$1/wallnote.cfg"
  write_door32 "$2" "$work/$1/door32.sys"
}

# A caller of the package on the pane NAME_caller; with "node", the node script's settings
# and a console attached on the pane NAME_console.
check_caller() {  # name package [node]
  local name=$1 dir="$work/$1" settings=()
  door32_folder "$name" "$2"
  if [ "${3:-}" = node ]; then
    settings=(WALLNOTE_COM1=stdio WALLNOTE_COM2=stdio WALLNOTE_COM3=stdio WALLNOTE_COM4=stdio
      WALLNOTE_CONSOLE="$dir/node.sock")
  fi
  start_in_pane "$name" 80 25 --pane "${name}_caller" --own-session -- \
    env -u WALLNOTE_COM1 -u WALLNOTE_COM2 -u WALLNOTE_COM3 -u WALLNOTE_COM4 -u WALLNOTE_CONSOLE \
    WALLNOTE_SHELL=/bin/sh ENV= "${settings[@]}" "$binary" wallnote.cfg
  if [ "${3:-}" = node ]; then
    wait_for_file "$dir/node.sock" "$name: the console's socket"
    start_in_pane "${name}_console" 80 25 --stderr-on-pane -- "$binary" --console "$dir/node.sock"
    wait_for_text "${name}_console" "JOHNNY" "the handle on the console's status line"
    wait_for_text "${name}_console" "Time Left : 58" "the minutes left on the console's status line"
  fi
  wait_for_text_in_history "${name}_caller" "- Any Key -" "the title's pause"
  history_of "${name}_caller" | grep -qF "Wallnote v3.4" || fail "$name: no \"Wallnote v3.4\" in the caller's title"
  answer_pauses_until "${name}_caller" "Enter a message?"
  local author
  while IFS= read -r author; do
    history_of "${name}_caller" | grep -qF "From: $author" || fail "$name: the post by \"$author\" did not reach the caller"
  done < <(awk 'NR % 3 == 1' "$examples/wnote.dat" | tr -d '\r')
  # the caller's Alt+D (ESC d) and a command line: a caller's keys, never the sysop's. The
  # prompt takes the ESC as its answer, and the door ends. Had ESC d dropped to a shell, early
  # or late, the prompt would wait behind it (no "NO", no end) and the shell would take the
  # command line.
  t send-keys -t "${name}_caller" M-d "touch MARKER" Enter
  wait_for_text_in_history "${name}_caller" "Enter a message? y/N NO" "the prompt's answer to the caller's ESC d"
  check_exit_code "$name" 0 "after the caller's ESC d"
  [ ! -e "$dir/MARKER" ] || fail "$name: the caller's command line ran (MARKER exists)"
  has_shown "${name}_caller" "dropped to DOS" && fail "$name: the caller's ESC d dropped to DOS"
  local shown
  for shown in "Security Level" "[HOME] For Help" "Time Left" "JOHNNY" "Jonathan"; do
    history_of "${name}_caller" | grep -qF -- "$shown" && fail "$name: \"$shown\" reached the caller's screen"
  done
  return 0
}

check_wwiv5() { check_caller wwiv5 wwiv5; }
check_synchronet() { check_caller synchronet synchronet; }
check_envy() { check_caller envy envy; }
check_icyboard() { check_caller icyboard icyboard; }
check_wwiv5_node() { check_caller wwiv5_node wwiv5 node; }
check_synchronet_node() { check_caller synchronet_node synchronet node; }
check_envy_node() { check_caller envy_node envy node; }
check_icyboard_node() { check_caller icyboard_node icyboard node; }

# A local DOOR32.SYS under the node script's settings: the door's own terminal is the
# sysop's screen, status line included.
check_local() {
  local dir="$work/local"
  door32_folder local local
  start_in_pane local 80 25 -- env WALLNOTE_COM1=stdio WALLNOTE_COM2=stdio WALLNOTE_COM3=stdio \
    WALLNOTE_COM4=stdio WALLNOTE_CONSOLE="$dir/node.sock" "$binary" wallnote.cfg
  wait_for_text local "- Any Key -" "the title's pause on the door's terminal"
  wait_for_text local "(LOCAL)" "the status line on the door's terminal"
  wait_for_text local "JOHNNY" "the handle on the status line"
  t send-keys -t local F9
  check_exit_code local 0 "after F9"
  check_terminal_restored local
}

# A local logon with no terminal: at once, exit code 66, one line on standard error.
check_noterm() {
  local dir="$work/noterm" code=0
  door_folder noterm
  (cd "$dir" && timeout 20 "$binary" wallnote.cfg /L < /dev/null > "$dir/stdout" 2> "$dir/stderr") || code=$?
  [ "$code" = 66 ] || fail "noterm: exit code $code, wanted 66 (stderr: $(head -c 300 "$dir/stderr"))"
  [ "$(wc -l < "$dir/stderr")" = 1 ] || fail "noterm: standard error is not one line: $(head -c 300 "$dir/stderr")"
  grep -qF "a local session needs the sysop's terminal" "$dir/stderr" ||
    fail "noterm: standard error says \"$(cat "$dir/stderr")\""
}

run_side_by_side check_
