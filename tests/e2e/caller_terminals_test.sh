#!/usr/bin/env bash
# The door's screen as callers see it in the terminals they use: real xterm and PuTTY, each
# on an X server of its own (Xvfb), running Debian's telnet to the door (DOOR.SYS on COM2,
# WALLNOTE_COM2=tcp:127.0.0.1:0). The door runs in a tmux pane, which is the sysop's local
# screen.
#
# xterm: at the title, in a chat, at the end of the wall and in the post's dialog (after
# typing with Backspace and cursor keys) xterm's own screen dump (dump-html, bound to F12)
# is compared cell by cell, character and colour, with the door's local screen
# (screen_cells.py). PuTTY has no dump: screenshots of its window at the title and at the
# end of the wall are checked for the frame rows' glyphs in their colours and for nothing
# drawn below row 25.
#
# Each run is a terminal, a size and the door's settings: defaults (none set) or utf8vt
# (WALLNOTE_CHARSET=utf8 WALLNOTE_WRAP=vt); xterm is light grey on black as PuTTY is, or
# in the "light" runs black on white as xterm comes. Every run prints one line, e.g.
# "xterm 80x24 defaults: 314 cells differ (title 80, chat 3, wall 120, post 111)"; the runs
# named in MUST-MATCH fail unless no cell differs. Every run also posts and checks the post
# in wnote.dat, so the caller's keys reached the door as typed.
#
# usage: caller_terminals_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER] [MUST-MATCH] [RUNS]
# RUNS and MUST-MATCH are comma-separated choices of xterm_80x24_defaults,
# xterm_80x24_utf8vt, xterm_132x43_defaults, xterm_132x43_utf8vt, xterm_80x24_defaults_light,
# xterm_80x24_utf8vt_light, putty_80x24_defaults, putty_80x24_utf8vt, putty_132x43_defaults
# and putty_132x43_utf8vt. RUNS: all unless given, side by side. MUST-MATCH: none unless
# given, which only measures (its ctest names the runs). Exit status 0 when every run got
# through and those that must match do, 1 otherwise (with reasons), 77 when a program is
# missing.
# KEEP_WORK=1 keeps the work folder (dumps, captures, screenshots) and names it.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need tmux telnet Xvfb xterm xdotool putty import
python=/usr/bin/python3
if ! [ -x "$python" ] || ! "$python" -c 'import PIL' 2> /dev/null; then
  echo "SKIP: python3-pil is not installed"
  exit 77
fi
use_binary "${1:-}"
use_examples "${2:-}"
all_runs="xterm_80x24_defaults xterm_80x24_utf8vt xterm_132x43_defaults xterm_132x43_utf8vt"
all_runs="$all_runs xterm_80x24_defaults_light xterm_80x24_utf8vt_light"
all_runs="$all_runs putty_80x24_defaults putty_80x24_utf8vt putty_132x43_defaults putty_132x43_utf8vt"
must_match=${3:-none}
if [ "$must_match" != none ]; then
  choose "$all_runs" "$must_match" run
  must_match=$chosen
else
  must_match=""
fi
choose "$all_runs" "${4:-}" run
timeout_s=60
cells="$e2e_dir/screen_cells.py"

make_work
start_tmux wallnote-terminals

fail_context() {
  [ -n "${last_pane:-}" ] || return 0
  echo "--- $last_pane"
  screen_of "$last_pane" 2> /dev/null | grep -v '^ *$' | tail -n 12
}

# ---------------------------------------------------------------- the X server

# An X server of the run's own on a display number it picks itself (-displayfd), so copies
# of this test running at once never share one; its number in $display.
start_x() {  # dir
  mkfifo "$1/displayfd"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1920x1200x24 3> "$1/displayfd" 2> "$1/xvfb.stderr" &
  xvfb_pid=$!
  note_pid $xvfb_pid
  display=""
  read -r -t "$timeout_s" display < "$1/displayfd" || true
  [ -n "$display" ] || fail "$(basename "$1"): Xvfb named no display within ${timeout_s}s: $(head -c 300 "$1/xvfb.stderr")"
  export DISPLAY=":$display"
  keep_trying "$timeout_s" takes_clients ||
    fail "$(basename "$1"): Xvfb on $DISPLAY took no client within ${timeout_s}s: $(tail -c 300 "$1/xvfb.stderr")"
}

# The X server answers a client.
takes_clients() { xdotool getmouselocation > /dev/null 2>&1; }

running() {  # pid
  if kill -0 "$1" 2> /dev/null; then echo "runs"; else echo "has ended"; fi
}

window_of() {  # pid
  window=$(xdotool search --onlyvisible --pid "$1" 2> /dev/null | head -n 1)
  [ -n "$window" ]
}

# Waits for the program's window and gives it the keyboard; its id in $window.
focus_window_of() {  # pid what output-file
  keep_trying "$timeout_s" window_of "$1" ||
    fail "$2 showed no window within ${timeout_s}s (it $(running "$1"), Xvfb on $DISPLAY $(running "$xvfb_pid")): $(tail -c 300 "$3")"
  timeout "$timeout_s" xdotool windowfocus --sync "$window" || fail "$2: its window took no focus within ${timeout_s}s"
}

# Keys to the focused window, as a person types them (through the X server's keyboard).
press() { timeout "$timeout_s" xdotool key --delay 20 "$@" || fail "xdotool could not press $*"; }
type_text() { timeout "$timeout_s" xdotool type --delay 20 -- "$1" || fail "xdotool could not type \"$1\""; }

# ---------------------------------------------------------------- the door

# The door in a pane NAME_door for the DOOR.SYS caller on COM2, listening on a free port,
# with the run's settings; its port in $port.
start_door() {  # name settings
  door_folder "$1"
  write_door_sys "$work/$1/DOOR.SYS"
  keep_wall "$1"
  local settings=()
  [ "$2" = utf8vt ] && settings=(WALLNOTE_CHARSET=utf8 WALLNOTE_WRAP=vt)
  start_in_pane "$1" 80 25 --pane "$1_door" -- env -u WALLNOTE_CHARSET -u WALLNOTE_WRAP "${settings[@]}" \
    WALLNOTE_COM2=tcp:127.0.0.1:0 "$binary" wallnote.cfg
  wait_for_port "$1_door"
}

local_capture() {  # name file
  t capture-pane -p -e -N -t "$1_door" > "$2"
}

# ---------------------------------------------------------------- xterm

# xterm with telnet to the door, UTF-8 (its locale too, whatever the test's), its sixteen
# colours as xterm's own, F12 bound to dump-html, which writes into $dir/dumps. Its default
# colours are light grey on black (the sixteen's 7 and 0), or with "light" xterm's own black
# on white (0 and 15).
start_xterm() {  # name columns rows [light]
  local dir="$work/$1" colours=(-fg '#e5e5e5' -bg '#000000')
  [ "${4:-}" = light ] && colours=(-fg '#000000' -bg '#ffffff')
  mkdir -p "$dir/dumps"
  local palette=() resource
  while read -r resource; do palette+=(-xrm "$resource"); done < <("$python" "$cells" xterm-palette)
  (cd "$dir/dumps" && LC_ALL=C.UTF-8 exec xterm -u8 -geometry "$2x$3" "${colours[@]}" "${palette[@]}" \
    -xrm 'XTerm*boldColors: true' -xrm 'XTerm*VT100.translations: #override <Key>F12: dump-html()' \
    -e telnet 127.0.0.1 "$port") > "$dir/xterm.out" 2>&1 &
  caller_pid=$!
  note_pid $caller_pid
  focus_window_of $caller_pid "$1: xterm" "$dir/xterm.out"
}

# xterm's dump of its screen into the file.
dump_xterm() {  # name file
  local dumps="$work/$1/dumps"
  rm -f "$dumps"/*.xhtml
  press F12
  keep_trying "$timeout_s" dump_written "$dumps" || fail "$1: xterm wrote no screen dump within ${timeout_s}s"
  mv "$dumps"/*.xhtml "$2"
}

dump_written() { grep -qs '</html>' "$1"/*.xhtml; }

# The caller's screen as plain text, for the waits.
dump_text() {  # file
  "$python" "$cells" text "$1"
}

# Waits until the local screen and xterm's both show the text and neither changed since the
# last look, then notes how many cells differ as the screen's figure ($counts): those of the
# dump, and the cells of xterm's screenshot past the dump's rows that are not blank.
compare_xterm() {  # name label text
  local dir="$work/$1" before_local="" before_caller="" now_local now_caller end=$((SECONDS + timeout_s))
  last_pane="$1_door"
  while :; do
    local_capture "$1" "$dir/$2.local"
    dump_xterm "$1" "$dir/$2.xhtml"
    now_local=$(cat "$dir/$2.local")
    now_caller=$(cat "$dir/$2.xhtml")
    if [ "$now_local" = "$before_local" ] && [ "$now_caller" = "$before_caller" ] &&
      grep -qF -- "$3" "$dir/$2.local" && dump_text "$dir/$2.xhtml" | grep -F -- "$3" > /dev/null; then
      break
    fi
    [ $SECONDS -lt $end ] || fail "$1: $2: the screens did not both show \"$3\" and stay within ${timeout_s}s"
    before_local=$now_local
    before_caller=$now_caller
  done
  # the dump holds the rows of xterm's scroll region only: a shot shows the others
  timeout "$timeout_s" import -window "$window" "$dir/$2.png" 2> "$dir/import.stderr" ||
    fail "$1: no screenshot of xterm's window: $(head -c 300 "$dir/import.stderr")"
  local n
  n=$("$python" "$cells" xterm "$dir/$2.local" "$dir/$2.xhtml" --blank-bg "$terminal_bg" \
    --rows "$terminal_rows" --shot "$dir/$2.png" --show 5 2> "$dir/$2.differences") ||
    fail "$1: $2: screen_cells.py failed: $(cat "$dir/$2.differences")"
  counts="$counts $2:$n"
}

# ---------------------------------------------------------------- PuTTY

# PuTTY with telnet to the door in a UTF-8 locale, its settings its own defaults (a home of
# its own) but for the scroll bar, which would take columns of pixels from the cells.
start_putty() {  # name columns rows
  local dir="$work/$1"
  mkdir -p "$dir/home"
  (cd "$dir" && HOME="$dir/home" LC_ALL=C.UTF-8 exec putty -telnet -P "$port" -geometry "$2x$3" -sb- 127.0.0.1) > "$dir/putty.out" 2>&1 &
  caller_pid=$!
  note_pid $caller_pid
  focus_window_of $caller_pid "$1: PuTTY" "$dir/putty.out"
}

# A screenshot of PuTTY's window, once the local screen shows the text, and the number of
# cells that fail the checks of screen_cells.py ($counts). The door's output has reached
# PuTTY when two shots in a row are the same.
check_putty_shot() {  # name label text columns rows
  local dir="$work/$1" end=$((SECONDS + timeout_s))
  last_pane="$1_door"
  wait_for_text "$1_door" "$3" "$2"
  rm -f "$dir/$2.before.png"
  while :; do
    local_capture "$1" "$dir/$2.local"
    timeout "$timeout_s" import -window "$window" "$dir/$2.png" 2> "$dir/import.stderr" ||
      fail "$1: no screenshot of PuTTY's window: $(head -c 300 "$dir/import.stderr")"
    [ -f "$dir/$2.before.png" ] && cmp -s "$dir/$2.png" "$dir/$2.before.png" && break
    [ $SECONDS -lt $end ] || fail "$1: $2: PuTTY's window did not settle within ${timeout_s}s"
    mv "$dir/$2.png" "$dir/$2.before.png"
  done
  local n
  n=$("$python" "$cells" putty "$dir/$2.local" "$dir/$2.png" --cols "$4" --rows "$5" --show 5 2> "$dir/$2.differences") ||
    fail "$1: $2: screen_cells.py failed: $(cat "$dir/$2.differences")"
  counts="$counts $2:$n"
}

# ---------------------------------------------------------------- the session

# The caller answers the wall's pauses until the local screen asks to post.
answer_wall_pauses() {  # name
  local end=$((SECONDS + timeout_s)) answered="" screen last
  while [ $SECONDS -lt $end ]; do
    screen=$(screen_of "$1_door" | sed -n '1,23p')
    last=$(printf '%s\n' "$screen" | grep -v '^ *$' | tail -n 1)
    case "$last" in *"Enter a message?"*) return 0 ;; esac
    if [[ "$last" == *"- Any Key -"* && "$screen" != "$answered" ]]; then
      press space
      answered=$screen
    fi
    sleep 0.05
  done
  fail "$1: \"Enter a message?\" did not come within ${timeout_s}s"
}

# One run: the title, a chat, the wall and a post, the screens compared where xterm is the
# caller's terminal, shots of the title and the wall's end where PuTTY is. Prints the run's
# line.
run_one() {  # run
  local name=$1 terminal columns rows settings size colours
  IFS=_ read -r terminal size settings colours <<< "$1"
  terminal_bg=0
  [ "$colours" = light ] && terminal_bg=15
  columns=${size%x*}
  rows=${size#*x}
  terminal_rows=$rows
  mkdir -p "$work/$name"
  start_x "$work/$name"
  start_door "$name" "$settings"
  counts=""
  "start_$terminal" "$name" "$columns" "$rows" "$colours"

  wait_for_text "${name}_door" "- Any Key -" "the title's pause"
  if [ "$terminal" = xterm ]; then
    compare_xterm "$name" title "- Any Key -"
  else
    check_putty_shot "$name" title "- Any Key -" "$columns" "$rows"
  fi

  # the sysop's chat: both type
  t send-keys -t "${name}_door" F10
  wait_for_text "${name}_door" "[ Chat Mode ]" "the chat's bar"
  t send-keys -t "${name}_door" -l "hello from the sysop"
  wait_for_text "${name}_door" "hello from the sysop" "the sysop's words"
  type_text "hi from the caller"
  wait_for_text "${name}_door" "hi from the caller" "the caller's words on the local screen"
  [ "$terminal" = xterm ] && compare_xterm "$name" chat "hi from the caller"
  t send-keys -t "${name}_door" Escape
  wait_for_text "${name}_door" "- Any Key -" "the title's pause after the chat"
  screen_of "${name}_door" | grep -qF "[ Chat Mode ]" && fail "$name: the chat's bar stayed after Escape"

  # the wall, to its end
  press space
  wait_for_text "${name}_door" "From: " "the wall"
  answer_wall_pauses "$name"
  if [ "$terminal" = xterm ]; then
    compare_xterm "$name" wall "Enter a message?"
  else
    check_putty_shot "$name" wall "Enter a message?" "$columns" "$rows"
  fi

  # the post: a typo taken back with Backspace, cursor keys (which the line drops)
  press y
  wait_for_text "${name}_door" "Post using a handle?" "the question for a handle"
  press n
  wait_for_text "${name}_door" "You have 2 lines" "the post's lines"
  type_text "Hello wall, typo"
  wait_for_text "${name}_door" "Hello wall, typo" "the typed line"
  press BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace Left Right
  keep_trying "$timeout_s" row_without "$name" "Hello wall, typo" || fail "$name: Backspace did not erase on the local screen"
  [ "$terminal" = xterm ] && compare_xterm "$name" post "Hello wall"
  type_text " from $terminal"
  press Return
  type_text "second line"
  press Return
  wait_for_text "${name}_door" "Do you wish to save this Wallnote?" "the question to save"
  press y
  check_exit_code "$name" 0 "after the post"
  check_posted "$name" "Hello wall from $terminal" "second line"

  local total=0 pair breakdown=""
  for pair in $counts; do
    total=$((total + ${pair#*:}))
    breakdown="$breakdown, ${pair%:*} ${pair#*:}"
  done
  echo "$terminal $size $settings${colours:+ $colours}: $total cells differ (${breakdown#, })"
  if [[ " $must_match " == *" $name "* ]] && [ "$total" != 0 ]; then
    local label
    for pair in $counts; do
      label=${pair%:*}
      [ "${pair#*:}" = 0 ] || { echo "--- $label, first differences:"; cat "$work/$name/$label.differences"; }
    done
    last_pane=""
    fail "$name: must match the door's local screen, but $total cells differ"
  fi
}

row_without() {  # name text
  ! shows "$1_door" "$2"
}

# Every run side by side, each in a subshell of its own (its own X server); every run's
# lines are shown, in order.
failed=0
declare -A running
for run in $chosen; do
  (run_one "$run") > "$work/$run.out" 2>&1 &
  running[$run]=$!
done
for run in $chosen; do
  wait "${running[$run]}" || failed=1
  cat "$work/$run.out"
done
[ $failed -eq 0 ] || exit 1
echo "PASS:$chosen"
