#!/usr/bin/env bash
# Changes of one wall started together, beside the same changes one after another. A change
# is `wallnote CONFIG --import` of one packet, each with a configuration of its own whose
# inbound folder holds its packet, all on one wnote.dat: every one takes the wall's lock to
# add its post. For each N: the N run in a row (the time of all of them, and so of a single
# one), then the N started at the same moment (they wait together on a lock the script lets
# go), each timed to its end; the slowest of them, and its ratio to the N in a row.
#
# usage: concurrent_changes.sh [BUILD-DIR] [N ...]
# Defaults: build/release, N of 16 and 64 (at most 99, the wall keeping 100 posts).
set -u
source "$(dirname "$0")/idle_measure.sh"
script_name=concurrent_changes

need flock
(( BASH_VERSINFO[0] >= 5 )) || die "bash 5 is needed (EPOCHREALTIME)"
use_arguments 0 "${1:-build/release}"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(16 64)
make_work

now_us() { echo "${EPOCHREALTIME/./}"; }

# A wall folder with N configurations, cfg<n>, each importing from in<n>, which holds one
# packet; the wall keeps 100 posts, so no import trims it.
prepare() {  # folder count
  local dir=$1 count=$2 n
  # the example wall is a normal-mode one, which --import refuses: each run starts an empty wall
  rm -rf "$dir" && mkdir -p "$dir" && cp "$examples/NODE.DAT" "$dir"/
  for n in $(seq 1 "$count"); do
    sed "6s/^.*\r\$/in$n\r/; 14s/^[0-9]*/100/" "$examples/wallnote.cfg" > "$dir/cfg$n"
    mkdir -p "$dir/in$n"
    printf 'Change %s\r\nposted at the same moment\r\nas the others\r\n*Origin: Bench (9:870/%s)\r\n' "$n" "$n" > "$dir/in$n/P$n.WLN"
  done
}

# Every packet imported, each exactly once.
check_wall() {  # folder count
  local dir=$1 count=$2 n found
  for n in $(seq 1 "$count"); do
    [ -e "$dir/in$n/P$n.WLN" ] && die "the packet of change $n is still there"
    found=$(grep -c "^Change $n"$'\r'"\$" "$dir/wnote.dat")
    [ "$found" = 1 ] || die "change $n is on the wall $found times"
  done
}

for count in "${counts[@]}"; do
  (( count >= 1 && count <= 99 )) || die "N must be 1-99, not $count"

  dir="$work/row$count"
  prepare "$dir" "$count"
  started=$(now_us)
  for n in $(seq 1 "$count"); do
    (cd "$dir" && "$binary" "cfg$n" --import) || die "change $n in a row ended with $?"
  done
  row_us=$(( $(now_us) - started ))
  check_wall "$dir" "$count"

  dir="$work/once$count"
  prepare "$dir" "$count"
  barrier="$work/barrier$count"
  : > "$barrier"
  exec 9> "$barrier"
  flock -x 9
  for n in $(seq 1 "$count"); do
    (
      exec 9>&-
      touch "$dir/ready$n"
      flock -s 8
      cd "$dir" && "$binary" "cfg$n" --import
      code=$?
      echo "$(now_us) $code" > "$dir/end$n"
    ) 8< "$barrier" &
    pids+=("$!")
  done
  end=$((SECONDS + start_timeout_s))
  while [ "$(find "$dir" -maxdepth 1 -name 'ready*' | wc -l)" -lt "$count" ]; do
    [ $SECONDS -lt $end ] || die "not every change was ready within ${start_timeout_s}s"
    sleep 0.02
  done
  sleep 0.2  # each has reached its wait on the barrier
  go=$(now_us)
  flock -u 9
  exec 9>&-
  wait
  pids=()
  slowest_us=0
  for n in $(seq 1 "$count"); do
    [ -f "$dir/end$n" ] || die "change $n at once did not end"
    read -r at code < "$dir/end$n"
    [ "$code" = 0 ] || die "change $n at once ended with $code"
    (( at - go > slowest_us )) && slowest_us=$(( at - go ))
  done
  check_wall "$dir" "$count"

  awk -v n="$count" -v row="$row_us" -v slow="$slowest_us" 'BEGIN {
    printf "%d changes: one after another %.1f ms (%.2f ms each); at once the slowest ends after", n, row / 1000, row / 1000 / n
    printf " %.1f ms; slowest / in a row %.2f; slowest - in a row %+.1f ms\n", slow / 1000, slow / row, (slow - row) / 1000
  }'
done
