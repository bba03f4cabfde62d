# The machinery the end-to-end scripts share; each script sources it and keeps only its own
# checks. Every wait is bounded; a failure ends the script (or the check's subshell) with
# exit code 1 and a one-line reason, a missing program with 77.
#
# A script sets timeout_s (the bound of every wait that is not given its own) and may set
# history_options (what history_of reads) and define fail_context (more lines after a
# failure's reason). KEEP_WORK=1 keeps the work folder and names it at the end.
#
# A wait ends as soon as its event comes (bytes on a pane or in a file, a process's end);
# its bound only says how long a broken run takes to fail. So the bounds are set far above
# the slowest time seen on a loaded machine (every core busy, the suite's other tests
# beside it): slow but correct runs pass, and the program's own pauses are never cut.

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$e2e_dir/../.." && pwd)
timeout_s=60
history_options="-S -50"
work=""
socket=""

# ---------------------------------------------------------------- start and end

# Ends with exit code 1 and the reason; fail_context, where the script has one, adds lines.
fail() {  # reason...
  echo "FAIL: $*"
  [ -n "$work" ] && declare -F fail_context > /dev/null && fail_context
  exit 1
}

# Ends as skipped (77) unless every program named is installed.
need() {  # program...
  local program
  for program in "$@"; do
    command -v "$program" > /dev/null 2>&1 || { echo "SKIP: $program is not installed"; exit 77; }
  done
}

# The program under test in $binary: the path given, else the dev build's.
use_binary() {  # [path]
  binary=$(realpath "${1:-$repo/build/dev/wallnote}")
  [ -x "$binary" ] || fail "no program at $binary"
}

# The example configuration and wall in $examples: the folder given, else the repository's.
use_examples() {  # [folder]
  examples=$(realpath "${1:-$repo/examples}")
  [ -f "$examples/wallnote.cfg" ] || fail "no wallnote.cfg in $examples"
}

# The run's work folder in $work, and the cleanup at exit: noted processes stopped, the tmux
# server ended, the folder removed (or kept with KEEP_WORK).
make_work() {
  work=$(mktemp -d)
  trap cleanup EXIT
}

cleanup() {
  stop_noted
  [ -n "$socket" ] && t kill-server > /dev/null 2>&1
  if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}

# Notes a process that runs outside tmux, to be stopped at the end.
note_pid() {  # pid
  echo "$1" >> "$work/pids"
}

# Stops every noted process, waits for those that are this shell's children, and forgets
# them all.
stop_noted() {
  [ -f "$work/pids" ] || return 0
  local pid
  while read -r pid; do kill "$pid" 2> /dev/null; done < "$work/pids"
  while read -r pid; do wait "$pid" 2> /dev/null; done < "$work/pids"
  rm -f "$work/pids"
}

# ---------------------------------------------------------------- checks

# The checks of the space-separated list that the comma-separated choice names (all when the
# choice is empty), in the list's order, into $chosen; fails when the choice names none.
choose() {  # all-checks choice [kind]
  local all=$1 choice=,${2:-${1// /,}}, kind=${3:-check} name
  chosen=""
  for name in $all; do
    case "$choice" in *",$name,"*) chosen="$chosen $name" ;; esac
  done
  [ -n "$chosen" ] || fail "no known $kind in \"$2\" ($all)"
}

# Runs the chosen checks (functions named prefix + check) one after the other; the first
# failure ends the script.
run_in_turn() {  # prefix
  local name
  for name in $chosen; do "$1$name"; done
  echo "PASS:$chosen"
  exit 0
}

# Runs the chosen checks side by side, each in a subshell with its output kept, and shows the
# output of those that failed.
run_side_by_side() {  # prefix
  local name failed=0
  declare -A running
  for name in $chosen; do
    ("$1$name") > "$work/$name.out" 2>&1 &
    running[$name]=$!
  done
  for name in $chosen; do
    if ! wait "${running[$name]}"; then
      failed=1
      cat "$work/$name.out"
    fi
  done
  [ $failed -eq 0 ] || exit 1
  echo "PASS:$chosen"
  exit 0
}

# ---------------------------------------------------------------- bounded waits

# Runs the command every 50 ms until it succeeds, for at most the given seconds; false when
# it never did.
keep_trying() {  # seconds command...
  local end=$((SECONDS + $1))
  shift
  while [ $SECONDS -lt $end ]; do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# Waits until the path exists.
wait_for_file() {  # path what [seconds]
  keep_trying "${3:-$timeout_s}" test -e "$1" || fail "$2 within ${3:-$timeout_s}s"
}

# ---------------------------------------------------------------- tmux

# A tmux server of the run's own on a private socket, named after the script and the run's
# work folder (a name no other run has while the folder is there, unlike a process id,
# which a server left by an old run may still carry): panes stay after their program ends
# (their last screen can be read), no status bar, 256 colours.
start_tmux() {  # socket-name
  socket="$1-${work##*/}"
  cat > "$work/tmux.conf" << 'CONF'
set -g remain-on-exit on
set -g status off
set -g default-terminal tmux-256color
set -g history-limit 2000
CONF
}

# A tmux command on the run's server.
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }

# A tmux session of one pane running the shell command. The pane stays open after the
# command ends (until the session or the server is ended, at most an hour): tmux 3.3 drops
# the last bytes a pane's program wrote if the pane's process is gone before tmux read them,
# which a busy machine makes likely. A program's end shows in what it notes (wait_for_end).
start_pane() {  # session columns rows shell-command
  t new-session -d -s "$1" -x "$2" -y "$3" "$4
exec sleep 3600" || fail "$1: tmux did not start"
}

screen_of() { t capture-pane -p -t "$1"; }
row_of() { screen_of "$1" | sed -n "${2}p"; }
# The screen and what scrolled off it, as history_options says (tmux's own "Pane is dead"
# line scrolls a pane by one row).
history_of() {
  # shellcheck disable=SC2086 # history_options holds several words
  t capture-pane -p $history_options -t "$1"
}

shows() { screen_of "$1" | grep -qF -- "$2"; }
has_shown() { history_of "$1" | grep -qF -- "$2"; }

# Waits until the pane's screen shows the text (a fixed string). The pane is then the one
# that fail_context may show.
wait_for_text() {  # pane text what [seconds]
  last_pane=$1
  keep_trying "${4:-$timeout_s}" shows "$1" "$2" ||
    fail "$1: $3 did not appear within ${4:-$timeout_s}s (wanted \"$2\")"
}

# The same, for text on the screen or scrolled off it.
wait_for_text_in_history() {  # pane text what [seconds]
  last_pane=$1
  keep_trying "${4:-$timeout_s}" has_shown "$1" "$2" ||
    fail "$1: $3 did not appear within ${4:-$timeout_s}s (wanted \"$2\")"
}

# The last line of the pane that is not blank.
last_line_of() { screen_of "$1" | grep -v '^ *$' | tail -n 1; }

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

# ---------------------------------------------------------------- a program in a pane

# Quotes a word for /bin/sh.
sh_quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

# Starts a session of the given size that runs the command and notes in $work/NAME: the
# terminal's settings before and after (stty.before, stty.after), the time it started
# (started, in ns), its process id (pid), its standard error (stderr, through a pipe, which a
# file size limit on the command does not cover) and, last of all, its exit code (rc).
# $work/NAME/run.sh starts it again. Options: --in FOLDER runs it there (else in
# $work/NAME); --pane SESSION names the tmux session (else NAME); --setup COMMANDS runs
# shell commands in its process just before it starts;
# --stderr-on-pane leaves its standard error on the terminal; --own-session runs it in a
# session of its own (setsid), where the terminal is its line but not its controlling one.
start_in_pane() {  # name columns rows [options] [--] command...
  local name=$1 columns=$2 rows=$3 notes="$work/$1" folder="$work/$1" pane=$1 setup=":" stderr=pipe launch=""
  shift 3
  while [ $# -gt 0 ]; do
    case "$1" in
      --in) folder=$2; shift 2 ;;
      --pane) pane=$2; shift 2 ;;
      --setup) setup=$2; shift 2 ;;
      --stderr-on-pane) stderr=pane; shift ;;
      --own-session) launch="setsid -w "; shift ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  mkdir -p "$notes"
  local n command="" word
  n=$(sh_quote "$notes")
  for word in "$@"; do command="$command $(sh_quote "$word")"; done
  {
    echo "#!/bin/sh"
    echo "cd $(sh_quote "$folder")"
    echo "rm -f $n/rc"
    echo "stty -g > $n/stty.before 2>/dev/null"
    echo "date +%s%N > $n/started"
    local start="sh -c 'echo \$\$ > \"\$1\"; eval \"\$2\"; shift 2; exec \"\$@\"' $(sh_quote "$name") $n/pid $(sh_quote "$setup")$command"
    if [ $stderr = pipe ]; then
      echo "rm -f $n/stderr.pipe && mkfifo $n/stderr.pipe"
      echo "cat $n/stderr.pipe > $n/stderr &"
      echo "$start 2> $n/stderr.pipe"
    else
      echo "$start"
    fi
    echo "code=\$?"
    echo "wait"
    echo "stty -g > $n/stty.after 2>/dev/null"
    echo "echo \$code > $n/rc.tmp && mv $n/rc.tmp $n/rc"
  } > "$notes/run.sh"
  chmod +x "$notes/run.sh"
  start_pane "$pane" "$columns" "$rows" "$launch$(sh_quote "$notes/run.sh")"
}

# Waits until the program started by start_in_pane has ended and its exit code is noted.
wait_for_end() {  # name
  last_pane=$1
  wait_for_file "$work/$1/rc" "$1: the door did not end"
}

exit_code_of() { cat "$work/$1/rc"; }

# Waits for the end and checks the exit code; a wrong one is told with the start of the
# standard error.
check_exit_code() {  # name wanted why
  wait_for_end "$1"
  local said=""
  [ -s "$work/$1/stderr" ] && said=" (stderr: $(head -c 300 "$work/$1/stderr" | tr '\n' ' '))"
  [ "$(exit_code_of "$1")" = "$2" ] || fail "$1: exit code $(exit_code_of "$1") $3, wanted $2$said"
}

# The terminal's settings after the program are those from before it.
check_terminal_restored() {  # name [what]
  cmp -s "$work/$1/stty.before" "$work/$1/stty.after" ||
    fail "$1: terminal settings differ after ${2:-the door}: $(cat "$work/$1/stty.before") -> $(cat "$work/$1/stty.after")"
}

# ---------------------------------------------------------------- the door

# A folder $work/NAME with the example configuration and wall.
door_folder() {  # name
  mkdir -p "$work/$1" && cp -R "$examples"/. "$work/$1"/
}

# The DOOR.SYS of a caller on COM2 at 38400 with ANSI graphics, security level 100 and 60
# minutes (as GAP BBSes write it).
write_door_sys() {  # path
  printf '%s\r\n' "COM2:" 38400 8 1 38400 Y Y Y Y "JOHN DOE" "ANYTOWN, ST" 555-555-1212 555-555-1212 SECRET \
    100 42 12/21/26 3600 60 GR 23 Y 1,2,3,4 1 12/31/99 0 0 0 999 'C:\BBS\FILES.LST' "" "" "JOHN DOE" "" "" \
    12:00 Y N Y 7 0 01/01/80 10:00 10:05 32768 0 0 0 "Some comment" 0 10 0 > "$1"
}

# Keeps the folder's wnote.dat as wnote.before, for check_wall_unchanged and check_posted.
keep_wall() {  # name
  cp "$work/$1/wnote.dat" "$work/$1/wnote.before"
}

check_wall_unchanged() {  # name
  cmp -s "$work/$1/wnote.before" "$work/$1/wnote.dat" ||
    fail "$1: wnote.dat changed: $(tail -c 200 "$work/$1/wnote.dat" | od -c | head -8)"
}

# wnote.dat is the kept wall and then JOHN DOE's post of the two lines, byte for byte.
check_posted() {  # name line1 line2
  local dir="$work/$1"
  { cat "$dir/wnote.before"; printf '%s\r\n' "JOHN DOE" "$2" "$3"; } > "$dir/wnote.expected"
  cmp -s "$dir/wnote.expected" "$dir/wnote.dat" ||
    fail "$1: wnote.dat is not the old wall and the post: $(added_to_wall "$1" | od -c | head -8)"
}

# What wnote.dat holds past the kept wall.
added_to_wall() {  # name
  tail -c +"$(($(wc -c < "$work/$1/wnote.before") + 1))" "$work/$1/wnote.dat"
}

# The port in the door's notice "waiting for a caller on 127.0.0.1:PORT", read from standard
# input.
port_in_notice() {
  sed -n 's/.*waiting for a caller on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' | head -n 1
}

# Waits for the door's notice in its pane and sets $port to the port it names.
wait_for_port() {  # pane
  wait_for_text_in_history "$1" "waiting for a caller on 127.0.0.1:" "the door's notice"
  port=$(history_of "$1" | port_in_notice)
  [ -n "$port" ] || fail "$1: no port in the door's notice"
}

# The number after "Time Left :" on the status line (row 25).
time_left_of() { row_of "$1" 25 | sed -n 's/.*Time Left :[ ]*\(-\{0,1\}[0-9][0-9]*\).*/\1/p'; }

time_left_is() { [ "$(time_left_of "$1")" = "$2" ]; }

wait_for_time_left() {  # pane minutes why
  keep_trying "$timeout_s" time_left_is "$1" "$2" || fail "$1: \"Time Left\" is $(time_left_of "$1") $3, wanted $2"
}

# F6 takes five minutes and F7 gives them: "Time Left" goes 5 down, and after F7 twice 5 up
# from where it was, which is then in $left.
check_time_keys() {  # pane
  left=$(time_left_of "$1")
  [ -n "$left" ] || fail "$1: no \"Time Left\" on row 25: \"$(row_of "$1" 25)\""
  t send-keys -t "$1" F6
  wait_for_time_left "$1" $((left - 5)) "after F6"
  t send-keys -t "$1" F7
  t send-keys -t "$1" F7
  wait_for_time_left "$1" $((left + 5)) "after F6, F7, F7"
}

screen_differs() { [ -f "$work/$1/rc" ] || [ "$(screen_of "$1")" != "$2" ]; }

# Waits until the pane differs from the given picture or the door has ended.
wait_for_change() {  # name picture
  keep_trying "$timeout_s" screen_differs "$1" "$2" ||
    fail "$1: the screen did not change within ${timeout_s}s after a key"
}

# True when the door waits at its "- Any Key -" pause: the pause writes its line last, so the
# cursor stands at the start of the row below it.
at_pause() {  # name
  local position row
  position=$(t display-message -p -t "$1" '#{cursor_x} #{cursor_y}')
  [ "${position%% *}" = 0 ] || return 1
  row=${position##* }
  [ "$row" -ge 1 ] || return 1
  row_of "$1" "$row" | grep -qF -- "- Any Key -"
}
shows_or_pauses() { shows "$1" "$2" || at_pause "$1" || [ -f "$work/$1/rc" ]; }

# Answers the door's pauses with the key (Enter unless given), at most the given number of
# times (15 unless given), until the screen shows the text. A key goes only to a pause the
# door waits at: one sent while it still draws would answer the next question instead.
continue_until() {  # name text [key] [times]
  local picture
  for _ in $(seq 1 "${4:-15}"); do
    last_pane=$1
    keep_trying "$timeout_s" shows_or_pauses "$1" "$2" ||
      fail "$1: neither a pause nor \"$2\" within ${timeout_s}s"
    shows "$1" "$2" && return 0
    [ -f "$work/$1/rc" ] && fail "$1: the door ended before \"$2\""
    picture=$(screen_of "$1")
    t send-keys -t "$1" "${3:-Enter}"
    wait_for_change "$1" "$picture"
  done
  wait_for_text "$1" "$2" "\"$2\""
}
