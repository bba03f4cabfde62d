#!/usr/bin/env bash
# The door on a real terminal (tmux panes): the local logon, the door's output above the
# status line, the sysop's keys, the ends by signal that give the terminal back as it was,
# the notice on a terminal that is too small, a door error told once, a file past the size
# limit, and a daylight-saving change during the session.
#
# usage: terminal_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER] [CHECKS]
# CHECKS is a comma-separated choice of run, keys, signals, small, error, fsize and clock
# (default: all). Exit status 0 when every check passes, 1 on the first failure (with a
# one-line reason), 77 when tmux is missing. KEEP_WORK=1 keeps the work folder and names it.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need tmux
use_binary "${1:-}"
use_examples "${2:-}"
choose "run keys signals small error fsize clock" "${3:-}"
timeout_s=60

# a sanitizer build reports some crash signals itself and exits with its own code
sanitized=no
ldd "$binary" 2>/dev/null | grep -q 'libasan' && sanitized=yes

make_work
start_tmux wallnote-e2e

# A pane that runs the door in its own folder with the example configuration (see
# start_in_pane for what it notes). The door's command line is /L unless DOOR_ARGS says
# otherwise; the shell commands in DOOR_SETUP run just before it starts, DOOR_PREFIX comes
# before it.
start_door() {  # name columns rows
  door_folder "$1"
  # shellcheck disable=SC2086 # DOOR_PREFIX and DOOR_ARGS are words
  start_in_pane "$1" "$2" "$3" --setup "${DOOR_SETUP:-:}" -- ${DOOR_PREFIX:-} "$binary" wallnote.cfg ${DOOR_ARGS-/L}
}

# Logs on locally as the given name and waits for the status line.
log_on() {  # name user
  wait_for_text "$1" "■ Please enter your name:" "the name prompt"
  t send-keys -t "$1" "$2" Enter
  wait_for_text "$1" "[HOME] For Help" "the status line"
}

# 1. Local logon, then the door's output on rows 1-23 and the status line on rows 24-25.
check_run() {
  start_door run 80 25
  wait_for_text run "■ Local Logon" "the local logon line"
  log_on run "Terminal Sysop"
  status1=$(row_of run 24)
  status2=$(row_of run 25)
  case "$status1" in *"Terminal Sysop"*"Time On"*) ;; *) fail "run: row 24 is not the status line: \"$status1\"" ;; esac
  case "$status2" in *"Security Level"*"[HOME] For Help"*"(LOCAL)"*"Time Left"*) ;;
    *) fail "run: row 25 is not the status line: \"$status2\"" ;; esac
  door_rows=$(screen_of run | sed -n '1,23p')
  [ -n "$(printf '%s' "$door_rows" | tr -d ' \n')" ] || fail "run: rows 1-23 are blank"
  printf '%s' "$door_rows" | grep -qF "[HOME] For Help" && fail "run: the status line shows in rows 1-23"
  # through the run: any key at pauses, N at the question to post; the door then ends
  continue_until run "Enter a message?"
  t send-keys -t run n
  wait_for_end run
  check_exit_code run 0 "after the whole run"
  check_terminal_restored run
  t kill-session -t run
}

# 2. The sysop's keys: F6 and F7 take and give five minutes, HOME switches the status
# line's page and back, F9 ends the door at once with exit code 0.
check_keys() {
  start_door keys 80 25
  log_on keys "Key Sysop"
  local left
  check_time_keys keys
  t send-keys -t keys Home
  wait_for_text keys "[F6] Take 5 Minutes" "the status line's key page"
  case "$(row_of keys 24)" in *"[F9] Quit Door"*) ;; *) fail "keys: the key page is not on row 24" ;; esac
  case "$(row_of keys 25)" in *"[F7] Give 5 Minutes"*"[F10] Chat Mode"*) ;; *) fail "keys: the key page is not on row 25" ;; esac
  t send-keys -t keys Home
  wait_for_text keys "[HOME] For Help" "the status line's information page"
  [ "$(time_left_of keys)" = $((left + 5)) ] || fail "keys: \"Time Left\" changed with the page"
  local before
  before=$(screen_of keys | sed -n '1,23p')
  t send-keys -t keys F9
  wait_for_end keys
  check_exit_code keys 0 "after F9"
  check_terminal_restored keys
  # nothing more was written: F9 ends without a message
  history_of keys | grep -qF "expired" && fail "keys: F9 ended the door with a message"
  history_of keys | grep -qF -- "$(printf '%s\n' "$before" | grep -v '^ *$' | tail -n 1)" ||
    fail "keys: the screen before F9 did not stay on the terminal"
  t kill-session -t keys
}

# 3. Signals. Every signal whose default action ends the process ends the door through its
# end path: exit code 128 + the signal's number, the terminal as it was, the last screen
# kept. A crash signal gives the terminal back and then ends the process by the signal.
termination_signals="HUP INT QUIT TERM USR1 USR2 ALRM XCPU VTALRM PROF IO PWR STKFLT RTMIN RTMIN+1 RTMAX-1 RTMAX"
crash_signals="SEGV BUS FPE ILL ABRT TRAP SYS"
check_signals() {
  local signal name number
  for signal in $termination_signals $crash_signals; do
    start_door "sig_${signal//+/p}" 80 25
  done
  for signal in $termination_signals $crash_signals; do
    name="sig_${signal//+/p}"
    wait_for_text "$name" "■ Please enter your name:" "the name prompt"
    kill -s "$signal" "$(cat "$work/$name/pid")" || fail "$name: kill -s $signal failed"
  done
  for signal in $termination_signals; do
    name="sig_${signal//+/p}"
    number=$(kill -l "$signal")
    wait_for_end "$name"
    check_exit_code "$name" $((128 + number)) "after SIG$signal"
    check_terminal_restored "$name"
    history_of "$name" | grep -qF "■ Local Logon" || fail "$name: the last screen did not stay on the terminal"
  done
  for signal in $crash_signals; do
    name="sig_${signal//+/p}"
    number=$(kill -l "$signal")
    wait_for_end "$name"
    if [ "$sanitized" = yes ]; then
      [ "$(exit_code_of "$name")" != 0 ] || fail "$name: exit code 0 after SIG$signal"
    else
      check_exit_code "$name" $((128 + number)) "after SIG$signal"
    fi
    check_terminal_restored "$name"
  done
  for signal in $termination_signals $crash_signals; do t kill-session -t "sig_${signal//+/p}"; done
}

# 4. A terminal of 60 x 20 gets the size notice; grown to 80 x 25 it shows the door.
check_small() {
  start_door small 60 20
  wait_for_text small "needs a terminal of at least 80 x 25" "the size notice"
  wait_for_text small "60 x 20" "the terminal's size in the notice"
  t resize-window -t small -x 80 -y 25
  wait_for_text small "■ Please enter your name:" "the door after the terminal grew"
  kill -TERM "$(cat "$work/small/pid")"
  wait_for_end small
  check_exit_code small 143 "after SIGTERM"
  check_terminal_restored small
  t kill-session -t small
}

# 5. A door error (no drop file) stands on the sysop's screen and is not told again on
# standard error; without a terminal it goes to standard error.
check_error() {
  local message="■ ERROR: .\\DOOR.SYS not found!"
  DOOR_ARGS="" start_door error 80 25
  wait_for_end error
  check_exit_code error 0 "after a door error"
  check_terminal_restored error
  history_of error | grep -qF -- "$message" || fail "error: \"$message\" is not on the screen"
  grep -qF "DOOR.SYS" "$work/error/stderr" &&
    fail "error: the door error went to standard error too: \"$(cat "$work/error/stderr")\""
  (cd "$work/error" && "$binary" wallnote.cfg < /dev/null > /dev/null 2> "$work/error/stderr.plain")
  grep -qF -- "wallnote: $message" "$work/error/stderr.plain" ||
    fail "error: without a terminal the message is not on standard error: \"$(cat "$work/error/stderr.plain")\""
  t kill-session -t error
}

# 6. Under "ulimit -f 0" saving a post fails with a write error (EFBIG, run-time error 101)
# instead of SIGXFSZ ending the door with the terminal left raw.
check_fsize() {
  DOOR_SETUP="ulimit -f 0" start_door fsize 80 25
  log_on fsize "Size Sysop"
  continue_until fsize "Enter a message?"
  t send-keys -t fsize y
  wait_for_text fsize "Post using a handle?" "the question for a handle"
  t send-keys -t fsize n
  wait_for_text fsize "You have 2 lines" "the post's lines"
  t send-keys -t fsize "A line too many" Enter "for the disk" Enter
  wait_for_text fsize "Do you wish to save this Wallnote?" "the question to save"
  t send-keys -t fsize y
  wait_for_end fsize
  check_exit_code fsize 101 "after a write past the file size limit"
  check_terminal_restored fsize
  grep -qF "run-time error 101" "$work/fsize/stderr" ||
    fail "fsize: no run-time error on standard error: \"$(cat "$work/fsize/stderr")\""
  t kill-session -t fsize
}

# 7. The clocks go back from summer time to winter time (01:00 UTC on 25 October 2026 in
# Berlin) a few seconds into the session: the session goes on, its minutes unchanged.
# The logon must be over before the change; a machine too busy for that gets another try
# with the change further off (up to eight times as far), rather than a failure.
check_clock() {
  command -v faketime >/dev/null 2>&1 || { echo "SKIP: clock (faketime is not installed)"; return 0; }
  [ -f /usr/share/zoneinfo/Europe/Berlin ] || { echo "SKIP: clock (no zone Europe/Berlin)"; return 0; }
  local change_after_s watch_s=4 name started_ns
  for change_after_s in 6 12 24 48; do
    name=clock$change_after_s
    # faketime's library cannot come after the sanitizer's in the load order; tell it so
    DOOR_PREFIX="env ASAN_OPTIONS=verify_asan_link_order=0 TZ=UTC faketime 2026-10-25T00:59:$((60 - change_after_s)) env TZ=Europe/Berlin" \
      start_door "$name" 80 25
    log_on "$name" "Clock Sysop"
    started_ns=$(cat "$work/$name/started")
    [ $((($(date +%s%N) - started_ns) / 1000000000)) -lt $((change_after_s - 1)) ] && break
    t kill-session -t "$name"
    [ "$change_after_s" = 48 ] && fail "clock: the logon took too long to start the session before the clock change"
  done
  local left
  left=$(time_left_of "$name")
  # wait until well past the change, then the door must still be at its prompt
  while [ $((($(date +%s%N) - started_ns) / 1000000000)) -lt $((change_after_s + watch_s)) ]; do
    [ -f "$work/$name/rc" ] && break
    sleep 0.1
  done
  [ -f "$work/$name/rc" ] && fail "clock: the door ended at the clock change: $(history_of "$name" | grep -F 'expired')"
  history_of "$name" | grep -qF "expired" && fail "clock: the door says the time has expired"
  t send-keys -t "$name" Home
  wait_for_text "$name" "[F6] Take 5 Minutes" "the status line's key page"
  t send-keys -t "$name" Home
  wait_for_text "$name" "[HOME] For Help" "the status line's information page"
  [ "$(time_left_of "$name")" = "$left" ] || fail "clock: \"Time Left\" went from $left to $(time_left_of "$name")"
  t send-keys -t "$name" F9
  wait_for_end "$name"
  check_exit_code "$name" 0 "after F9"
  t kill-session -t "$name"
}

run_in_turn check_
