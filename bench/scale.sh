#!/usr/bin/env bash
# Many doors at once, each with a telnet caller (socat) connected: the processor use of N
# doors idle at the title's pause, of N doors whose callers type (a letter and a backspace by
# turns at a post's first line, one key every TYPE-MS), and the memory each door takes
# (proportional set size). Beside the doors, the floor: N bare echo servers (socat's
# TCP-LISTEN with cat) with the same callers typing at the same pace.
#
# usage: scale.sh [BUILD-DIR] [DOORS] [MEASURE-SECONDS] [TYPE-MS] [EXAMPLES-FOLDER]
# Defaults: build/release, 16 doors, 10 seconds, 100 ms.
set -u
source "$(dirname "$0")/idle_measure.sh"
script_name=scale

need socat
build_arg=${1:-build/release}
doors=${2:-16}
measure_s=${3:-10}
type_ms=${4:-100}
use_arguments "$measure_s" "$build_arg" "$measure_s" "${5:-}"
make_work

process_name() { echo "process $1"; }

type_delay=$(awk -v ms="$type_ms" 'BEGIN { printf "%.3f", ms / 1000 }')

# A caller's keys: the feeder writes into the fifo; `typing` in the caller's folder starts the
# letters and backspaces.
feeder() {  # dir
  local dir=$1
  exec 3> "$dir/keys"
  while [ ! -e "$dir/typing" ]; do sleep 0.1; done
  while [ ! -e "$work/stop" ]; do
    printf 'a' >&3
    sleep "$type_delay"
    printf '\b' >&3
    sleep "$type_delay"
  done
}

door_pids=()
start_door() {  # n
  local dir="$work/door$1"
  mkdir -p "$dir" && cp -R "$examples"/. "$dir"/
  door_sys GR > "$dir/DOOR.SYS"
  printf 'Scale\r\none post\r\nso the wall does not pause\r\n' > "$dir/wnote.dat"
  sed -i '15s/^Y/N/' "$dir/wallnote.cfg"  # posts under the caller's name: no question of a handle
  mkfifo "$dir/keys"
  (cd "$dir" && exec env WALLNOTE_COM2=tcp:127.0.0.1:0 "$binary" wallnote.cfg < /dev/null > /dev/null 2> "$dir/stderr") &
  door_pids+=("$!")
  pids+=("$!")
}

connect_caller() {  # n
  local dir="$work/door$1" port
  wait_for "door $1 did not listen" holds "$dir/stderr" "waiting for a caller on 127.0.0.1:"
  port=$(sed -n 's/.*127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$dir/stderr")
  socat STDIO "TCP:127.0.0.1:$port" < "$dir/keys" > "$dir/caller.out" &
  pids+=("$!")
  feeder "$dir" &
  pids+=("$!")
}

for n in $(seq 1 "$doors"); do start_door "$n"; done
for n in $(seq 1 "$doors"); do connect_caller "$n"; done
for n in $(seq 1 "$doors"); do
  wait_for "door $n showed no title" holds "$work/door$n/caller.out" "- Any Key -"
done
sleep 1

sum() { local total=0 v; for v in "$@"; do total=$((total + v)); done; echo "$total"; }

# idle at the title's pause
measure_idle "${door_pids[@]}"
print_load "$doors idle doors together" "$(sum "${idle_ticks[@]}")"

# memory: proportional set size of each door, averaged
pss_kb=0
for pid in "${door_pids[@]}"; do
  kb=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null) || die "door $pid ended"
  pss_kb=$((pss_kb + kb))
done
echo "memory: $((pss_kb / doors)) kB proportional set size a door"

# to the post's first line: a key at the pause, Y to post, then the typing starts
# the feeders hold the fifos open; the two keys go through a second writer
for n in $(seq 1 "$doors"); do printf ' ' > "$work/door$n/keys"; done
for n in $(seq 1 "$doors"); do
  wait_for "door $n did not ask for a post" holds "$work/door$n/caller.out" "Enter a message?"
  printf 'y' > "$work/door$n/keys"
done
for n in $(seq 1 "$doors"); do
  wait_for "door $n did not open the dialog" holds "$work/door$n/caller.out" "press ENTER after each line"
  touch "$work/door$n/typing"
done
sleep 1
measure_idle "${door_pids[@]}"
print_load "$doors doors with typing callers together" "$(sum "${idle_ticks[@]}")"
door_typing_ticks=$(sum "${idle_ticks[@]}")
touch "$work/stop"

# the floor: bare echo servers with callers typing at the same pace
echo_pids=()
rm -f "$work/stop"
for n in $(seq 1 "$doors"); do
  dir="$work/echo$n"
  mkdir -p "$dir" && mkfifo "$dir/keys"
  port=$(( 20000 + (RANDOM % 20000) ))
  socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" EXEC:cat 2> "$dir/stderr" &
  echo_pids+=("$!")
  pids+=("$!")
  sleep 0.05
  socat STDIO "TCP:127.0.0.1:$port,retry=20,interval=0.05" < "$dir/keys" > "$dir/caller.out" &
  pids+=("$!")
  feeder "$dir" &
  pids+=("$!")
  touch "$dir/typing"
done
sleep 1
# an echo server is socat and its cat: both count
echo_group=()
for pid in "${echo_pids[@]}"; do
  echo_group+=("$pid")
  for child in $(pgrep -P "$pid"); do echo_group+=("$child"); done
done
measure_idle "${echo_group[@]}"
echo_ticks=$(sum "${idle_ticks[@]}")
print_load "$doors bare echo servers with typing callers together" "$echo_ticks"
awk -v d="$door_typing_ticks" -v e="$echo_ticks" 'BEGIN {
  if (e > 0) printf "typing doors / echo servers: %.2f\n", d / e; else print "typing doors / echo servers: (no ticks)"
}'
touch "$work/stop"
