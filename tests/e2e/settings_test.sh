#!/usr/bin/env bash
# The program's start: `--version` and `--help`, and every WALLNOTE_ setting given a value
# the door does not take, which must end it before anything starts (no log line, no console
# socket, no wait for a caller) with exit code 78 and one line on standard error that names
# the setting. A WALLNOTE_ name the door does not know is said and the door goes on; a log
# that is a FIFO with no reader does not hold it. `--check` refuses none of them: it says
# each as a problem line, exits 1, and of a fit set-up says none, writing nothing.
#
# usage: settings_test.sh [WALLNOTE-BINARY] [VERSION]
# Exit status 0 when every check passes, 1 when one fails (with its reason).
# KEEP_WORK=1 keeps the work folder and names it.
set -u
source "$(dirname "$0")/e2e_lib.sh"

use_binary "${1:-}"
version=${2:-}
make_work

out="$work/out" err="$work/err"

# Runs the door in the work folder with the settings given (NAME=VALUE words) and a
# configuration file that is not there; $rc is its exit code.
run_door() {  # setting...
  (cd "$work" && timeout 20 env "$@" "$binary" wall.cfg --import < /dev/null > "$out" 2> "$err")
  rc=$?
}

"$binary" --version > "$out" 2> "$err" || fail "--version ended with $?"
if [ -n "$version" ]; then
  [ "$(cat "$out")" = "wallnote $version" ] || fail "--version printed '$(cat "$out")', not 'wallnote $version'"
else
  grep -qE '^wallnote [0-9]+\.[0-9]+' "$out" || fail "--version printed '$(cat "$out")'"
fi
[ -s "$err" ] && fail "--version said on standard error: $(cat "$err")"
[ -e "$work/--version" ] && fail "--version made a file of that name"
"$binary" --help | grep -qF -- "--version" || fail "--help does not list --version"

# setting=value|what the line must hold
while IFS='|' read -r setting said; do
  [ -z "$setting" ] && continue
  rm -f "$work/wallnote.log" "$work/console.sock"
  setting=${setting/\%LONG_LINE\%/$(printf 'x%.0s' $(seq 80))}
  run_door WALLNOTE_LOG=wallnote.log WALLNOTE_CONSOLE="$work/console.sock" "$setting"
  [ "$rc" = 78 ] || fail "$setting: exit code $rc, not 78 ($(cat "$err"))"
  [ "$(wc -l < "$err")" = 1 ] || fail "$setting: not one line on standard error: $(cat "$err")"
  grep -qF -- "wallnote: ${setting%%=*}" "$err" || fail "$setting: the line does not name the setting: $(cat "$err")"
  grep -qF -- "$said" "$err" || fail "$setting: the line does not say '$said': $(cat "$err")"
  [ -s "$out" ] && fail "$setting: wrote on standard output: $(cat "$out")"
  [ -e "$work/wallnote.log" ] && fail "$setting: the door started and logged"
  [ -e "$work/console.sock" ] && fail "$setting: the door started and listened for the console"
done << 'CASES'
WALLNOTE_CHARSET=utf-16|it takes cp437, utf8 or auto
WALLNOTE_WRAP=yes|it takes bbs, vt or auto
WALLNOTE_UART2=16550|it takes 8250, 16450 or 16550a
WALLNOTE_COM1=junk|it is none of stdio, fd:N, fd:N:raw, tcp:ADDRESS:PORT
WALLNOTE_COM7=stdio|names no serial port
WALLNOTE_DRIVE_C=relative|it takes a host folder's full path
WALLNOTE_LOG=|WALLNOTE_LOG is empty
WALLNOTE_CONSOLE=|WALLNOTE_CONSOLE is empty
WALLNOTE_SHOW_AFTER_SAVE=maybe|it takes yes or no
WALLNOTE_LOW_LEVEL_TEXT=%LONG_LINE%|it takes one line of at most 79
CASES

# a name the door does not know: said, and the door runs (here: to its missing configuration)
run_door WALLNOTE_CHARSTE=utf8
[ "$rc" = 78 ] && fail "an unknown name was refused"
grep -qF "wallnote: WALLNOTE_CHARSTE is no setting of this door (see wallnote --help); it is ignored" "$err" ||
  fail "an unknown name was not said: $(cat "$err")"

# the sysop's screens are known settings, and their good values are taken without a word
run_door WALLNOTE_TITLE=title.ans WALLNOTE_LOW_LEVEL_TEXT="Ask the sysop" WALLNOTE_SHOW_AFTER_SAVE=YES
[ "$rc" = 1 ] || fail "with the sysop's screens set: exit code $rc, not 1 ($(cat "$err"))"
grep -qF "is no setting" "$err" && fail "a setting of the sysop's screens is unknown: $(cat "$err")"

# every UART a card may carry is taken, in any case, and said nothing of
run_door WALLNOTE_UART1=8250 WALLNOTE_UART2=16450 WALLNOTE_UART3=16550a WALLNOTE_UART4=16550A
[ "$rc" = 1 ] || fail "with every UART set: exit code $rc, not 1 ($(cat "$err"))"
grep -qF "WALLNOTE_UART" "$err" && fail "a UART setting was said: $(cat "$err")"

# a log that is a FIFO nobody reads holds nothing up: the door gets to its own end
mkfifo "$work/log.fifo"
run_door WALLNOTE_LOG=log.fifo
[ "$rc" = 124 ] && fail "a log FIFO with no reader held the door"
[ "$rc" = 1 ] || fail "with a log FIFO nobody reads: exit code $rc, not 1 ($(cat "$err"))"

# --check says each setting the door would refuse as a problem line, and refuses none itself
mkdir -p "$work/check/DROP" "$work/check/IN" "$work/check/OUT" "$work/check/NET"
printf '%s\r\n' GAP DROP "Check BBS" unused 0 IN OUT NET 10 9 11 14 15 20 Y > "$work/check/wall.cfg"
printf '%s\r\n' COM1: 2400 8 1 Y Y Y Y Y "JOHN DOE" x x x x 50 x x x 45 GR > "$work/check/DROP/DOOR.SYS"
printf '%s\r\n' 9:870/1 9:870/2 > "$work/check/NODE.DAT"
run_check() {  # setting...
  (cd "$work/check" && timeout 20 env "$@" "$binary" wall.cfg --check IBBS < /dev/null > "$out" 2> "$err")
  rc=$?
}
run_check WALLNOTE_COM1=stdio WALLNOTE_LOG=check.log
[ "$rc" = 0 ] || fail "--check of a fit set-up: exit code $rc, not 0: $(cat "$out" "$err")"
grep -qF "No problems found." "$out" || fail "--check of a fit set-up says: $(cat "$out")"
# with no WALLNOTE_CHARSET the stdio line is UTF-8 in a UTF-8 locale, as auto takes it
grep -qE "line       the caller on standard input and output(, in UTF-8)? \(WALLNOTE_COM1\)" "$out" ||
  fail "--check does not show the line behind COM1: $(cat "$out")"
grep -qF "xterm: wrap asked at the start" "$out" ||
  fail "--check does not say what the default settings do for xterm: $(cat "$out")"
[ -e "$work/check/check.log" ] && fail "--check made the log file"
[ -e "$work/check/wnote.dat" ] && fail "--check made the wall"
run_check WALLNOTE_COM1=junk WALLNOTE_WRAP=yes WALLNOTE_CHARSTE=utf8
[ "$rc" = 1 ] || fail "--check with refused settings: exit code $rc, not 1: $(cat "$out" "$err")"
for said in 'problem: WALLNOTE_COM1 is "junk": it is none of stdio' 'problem: WALLNOTE_WRAP is "yes": it takes bbs, vt or auto' \
  'problem: WALLNOTE_CHARSTE is no setting of this door'; do
  [ "$(grep -cF -- "$said" "$out")" = 1 ] || fail "--check does not say '$said' once: $(cat "$out")"
done
[ -s "$err" ] && fail "--check said on standard error: $(cat "$err")"

echo "PASS: settings"
