# shellcheck shell=bash
# The machinery the idle-load scripts share; each script sources it, sets script_name (the
# prefix of its failures) and keeps only how it starts its doors, what it waits for, how it
# ends them and its lines. Every wait is bounded by start_timeout_s; a failure ends the
# script with exit code 1 and a one-line reason on standard error.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
script_name=idle
start_timeout_s=10
work=""
socket=""
pids=()

die() { echo "$script_name: $*" >&2; exit 1; }

need() {  # program...
  local program
  for program in "$@"; do command -v "$program" >/dev/null 2>&1 || die "$program is not installed"; done
}

# $build_dir, $binary, $idle_s and $examples from the first three arguments, with the
# repository's release build, the given default seconds and its examples folder.
use_arguments() {  # default-idle-seconds [BUILD-DIR] [IDLE-SECONDS] [EXAMPLES-FOLDER]
  build_dir=${2:-build/release}
  idle_s=${3:-$1}
  examples=$(realpath "${4:-$repo/examples}")
  case "$build_dir" in /*) ;; *) build_dir="$repo/$build_dir" ;; esac
  binary="$build_dir/wallnote"
  [ -x "$binary" ] || die "no program at $binary (build it first)"
  [ -f "$examples/wallnote.cfg" ] || die "no wallnote.cfg in $examples"
}

# The work folder in $work; at exit the processes in $pids are stopped, the tmux server
# ended and the folder removed.
make_work() {
  work=$(mktemp -d)
  trap cleanup EXIT
}

cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "$socket" ] && t kill-server >/dev/null 2>&1
  rm -rf "$work"
}

# A tmux server of this run's own, without a status line, driven by t.
start_tmux() {  # name
  socket="$1-$$"
  printf 'set -g status off\nset -g default-terminal tmux-256color\n' > "$work/tmux.conf"
}
t() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }

wait_for() {  # what test...
  local what=$1
  shift
  local end=$((SECONDS + start_timeout_s))
  while [ $SECONDS -lt $end ]; do
    "$@" && return 0
    sleep 0.05
  done
  die "$what within ${start_timeout_s}s"
}
shows() { t capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2"; }  # session text
holds() { grep -qaF -- "$2" "$1" 2>/dev/null; }  # file text

# The last line with text above the status line, its runs of spaces made one.
prompt_on() {  # session
  t capture-pane -p -t "$1" 2>/dev/null | sed -n '1,23p' | grep -v '^ *$' | tail -n 1 | sed 's/  */ /g'
}

# A DOOR.SYS for a caller on COM2 at 38400.
door_sys() {  # graphics: GR or NG
  local lines=("COM2:" 38400 8 1 38400 Y Y Y Y "IDLE CALLER" "ANYTOWN, ST" 555-555-1212 555-555-1212 SECRET 100 42
    12/21/26 3600 60 "$1" 23 Y 1,2,3,4 1 12/31/99 0 0 0 999 'C:\BBS\FILES.LST' "" "" "IDLE CALLER" "" "" 12:00 Y N Y 7
    0 01/01/80 10:00 10:05 32768 0 0 0 "Some comment" 0 10 0)
  printf '%s\r\n' "${lines[@]}"
}

# What a failure calls the process; a script that measures more than doors defines its own.
process_name() { echo "the door"; }  # pid

# user + system time of a process in clock ticks (fields 14 and 15 after the name)
cpu_ticks() {  # pid
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || die "$(process_name "$1") ended before the measurement was over"
  printf '%s\n' "${stat##*) }" | awk '{ print $12 + $13 }'
}

# Sleeps idle_s between two readings of each process's time: idle_ticks holds the ticks each
# used, in the order given, and start_ns and end_ns the wall clock around the sleep.
measure_idle() {  # pid...
  local pid ticks before=() i=0
  ticks_per_s=$(getconf CLK_TCK)
  for pid in "$@"; do
    ticks=$(cpu_ticks "$pid") || exit 1
    before+=("$ticks")
  done
  start_ns=$(date +%s%N)
  sleep "$idle_s"
  idle_ticks=()
  for pid in "$@"; do
    ticks=$(cpu_ticks "$pid") || exit 1
    idle_ticks+=($((ticks - before[i++])))
  done
  end_ns=$(date +%s%N)
}

# Sends F9 to the session and waits for the process to end; SIGTERM if it does not, and then
# status 1.
end_by_f9() {  # session pid
  t send-keys -t "$1" F9
  for _ in $(seq 1 100); do [ -d "/proc/$2" ] || return 0; sleep 0.05; done
  kill -TERM "$2"
  return 1
}

print_load() {  # label ticks
  awk -v d="$2" -v hz="$ticks_per_s" -v s="$start_ns" -v e="$end_ns" -v l="$1" 'BEGIN {
    wall = (e - s) / 1e9; cpu = d / hz
    printf "%s: %.3f%% of one core (%d ticks of 1/%d s in %.1f s of wall time)\n", l, 100 * cpu / wall, d, hz, wall
  }'
}
