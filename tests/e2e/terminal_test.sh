#!/usr/bin/env bash
# The door on a real terminal (a tmux pane): the local logon, the door's output above the
# status line, an end by SIGTERM that gives the terminal back as it was, and the notice on
# a terminal that is too small.
#
# usage: terminal_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER] [CHECKS]
# CHECKS is a comma-separated choice of run, term, small and crash (default: all four).
# Exit status 0 when every check passes, 1 on the first failure (with a one-line reason),
# 77 when tmux is missing.
set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
binary=$(realpath "${1:-$repo/build/dev/wallnote}")
examples=$(realpath "${2:-$repo/examples}")
checks=",${3:-run,term,small,crash},"
timeout_s=10

command -v tmux >/dev/null 2>&1 || { echo "SKIP: tmux is not installed"; exit 77; }
[ -x "$binary" ] || { echo "FAIL: no program at $binary"; exit 1; }
[ -f "$examples/wallnote.cfg" ] || { echo "FAIL: no wallnote.cfg in $examples"; exit 1; }

work=$(mktemp -d)
socket="wallnote-e2e-$$"
cat > "$work/tmux.conf" <<'CONF'
set -g remain-on-exit on
set -g status off
set -g default-terminal tmux-256color
CONF
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() { t kill-server >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# A pane that runs the door in its own folder with the example configuration and /L, and
# notes the door's process id, its exit code and the terminal settings before and after.
start_door() {  # name columns rows
  local name=$1 dir="$work/$1"
  mkdir -p "$dir" && cp -R "$examples"/. "$dir"/
  cat > "$dir/run.sh" <<RUN
#!/bin/sh
cd "$dir"
stty -g > "$dir/stty.before"
sh -c 'echo \$\$ > "$dir/pid"; exec "\$0" "\$@"' "$binary" wallnote.cfg /L
echo \$? > "$dir/rc.tmp" && mv "$dir/rc.tmp" "$dir/rc"
stty -g > "$dir/stty.after"
RUN
  chmod +x "$dir/run.sh"
  t new-session -d -s "$name" -x "$2" -y "$3" "$dir/run.sh" || fail "$name: tmux did not start"
}

screen_of() { t capture-pane -p -t "$1"; }
row_of() { screen_of "$1" | sed -n "${2}p"; }

# Waits until the pane shows the text (fixed string), at most timeout_s seconds.
wait_for_text() {  # name text what
  local end=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $end ]; do
    screen_of "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "$1: $3 did not appear within ${timeout_s}s (wanted \"$2\")"
}

# Waits until the door has ended and its wrapper has noted the exit code.
wait_for_end() {  # name
  local end=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $end ]; do
    [ -f "$work/$1/stty.after" ] && return 0
    sleep 0.05
  done
  fail "$1: the door did not end within ${timeout_s}s"
}

# Waits until the pane differs from the given picture or the door has ended.
wait_for_change() {  # name picture
  local end=$((SECONDS + timeout_s))
  while [ $SECONDS -lt $end ]; do
    [ -f "$work/$1/rc" ] && return 0
    [ "$(screen_of "$1")" != "$2" ] && return 0
    sleep 0.05
  done
  fail "$1: the screen did not change within ${timeout_s}s after a key"
}

check_terminal_restored() {  # name
  cmp -s "$work/$1/stty.before" "$work/$1/stty.after" ||
    fail "$1: terminal settings differ after the door: $(cat "$work/$1/stty.before") -> $(cat "$work/$1/stty.after")"
}

# 1. Local logon, then the door's output on rows 1-23 and the status line on rows 24-25.
check_run() {
  start_door run 80 25
  wait_for_text run "■ Local Logon" "the local logon line"
  wait_for_text run "■ Please enter your name:" "the name prompt"
  t send-keys -t run "Terminal Sysop" Enter
  wait_for_text run "[HOME] For Help" "the status line"
  status1=$(row_of run 24)
  status2=$(row_of run 25)
  case "$status1" in *"Terminal Sysop"*"Time On"*) ;; *) fail "run: row 24 is not the status line: \"$status1\"" ;; esac
  case "$status2" in *"Security Level"*"[HOME] For Help"*"(LOCAL)"*"Time Left"*) ;;
    *) fail "run: row 25 is not the status line: \"$status2\"" ;; esac
  door_rows=$(screen_of run | sed -n '1,23p')
  [ -n "$(printf '%s' "$door_rows" | tr -d ' \n')" ] || fail "run: rows 1-23 are blank"
  printf '%s' "$door_rows" | grep -qF "[HOME] For Help" && fail "run: the status line shows in rows 1-23"
  # the sysop's Home key switches the status line's page and back
  t send-keys -t run Home
  wait_for_text run "[F6] Take 5 Minutes" "the status line's key page"
  case "$(row_of run 24)" in *"[F9] Quit Door"*) ;; *) fail "run: the key page is not on row 24" ;; esac
  t send-keys -t run Home
  wait_for_text run "[HOME] For Help" "the status line's information page"
  # through the run: any key at pauses, N at the question to post; the door then ends
  for _ in $(seq 1 15); do
    [ -f "$work/run/rc" ] && break
    picture=$(screen_of run)
    if printf '%s' "$picture" | grep -qF "Enter a message?"; then t send-keys -t run n; else t send-keys -t run Enter; fi
    wait_for_change run "$picture"
  done
  wait_for_end run
  [ "$(cat "$work/run/rc")" = 0 ] || fail "run: exit code $(cat "$work/run/rc"), wanted 0"
  check_terminal_restored run
  t kill-session -t run
}

# 2. SIGTERM at the name prompt: exit code 143, the terminal as it was, the last screen kept.
check_term() {
  start_door term 80 25
  wait_for_text term "■ Please enter your name:" "the name prompt"
  kill -TERM "$(cat "$work/term/pid")"
  wait_for_end term
  [ "$(cat "$work/term/rc")" = 143 ] || fail "term: exit code $(cat "$work/term/rc") after SIGTERM, wanted 143"
  check_terminal_restored term
  # tmux's own "Pane is dead" line scrolls the pane by one row, so look in the history too
  t capture-pane -p -S -50 -t term | grep -qF "■ Local Logon" || fail "term: the last screen did not stay on the terminal"
  t kill-session -t term
}

# 3. A terminal of 60 x 20 gets the size notice; grown to 80 x 25 it shows the door.
check_small() {
  start_door small 60 20
  wait_for_text small "needs a terminal of at least 80 x 25" "the size notice"
  wait_for_text small "60 x 20" "the terminal's size in the notice"
  t resize-window -t small -x 80 -y 25
  wait_for_text small "■ Please enter your name:" "the door after the terminal grew"
  kill -TERM "$(cat "$work/small/pid")"
  wait_for_end small
  [ "$(cat "$work/small/rc")" = 143 ] || fail "small: exit code $(cat "$work/small/rc") after SIGTERM, wanted 143"
  check_terminal_restored small
  t kill-session -t small
}

# 4. A crash (SIGSEGV) still gives the terminal back before the program dies.
check_crash() {
  start_door crash 80 25
  wait_for_text crash "■ Please enter your name:" "the name prompt"
  kill -SEGV "$(cat "$work/crash/pid")"
  wait_for_end crash
  [ "$(cat "$work/crash/rc")" != 0 ] || fail "crash: exit code 0 after SIGSEGV"
  check_terminal_restored crash
  t kill-session -t crash
}

ran=""
for check in run term small crash; do
  case "$checks" in *",$check,"*) "check_$check"; ran="$ran $check" ;; esac
done
[ -n "$ran" ] || fail "no known check in \"${3:-}\" (run, term, small, crash)"
echo "PASS:$ran"
exit 0
