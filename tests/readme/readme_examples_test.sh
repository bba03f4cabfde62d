#!/usr/bin/env bash
# Runs every example command that the README shows on the example folder: each line of the
# README that runs `wallnote wallnote.cfg ...` or `wallnote caller.cfg ...` (with settings
# before it) is run in a fresh copy of examples/, with its caller (the sysop's keys on a
# pseudo-terminal, a caller on stdio or on a socket), each wait bounded. A command the README
# shows that this test does not know fails it, so a new example cannot go unrun. Port 2323 is
# replaced by one that the listening end (the door or socat) was given by the system, so that
# copies of the test, and anything else on the machine, can run at once.
#   readme_examples_test.sh PROGRAM [README] [EXAMPLES]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program=$(realpath "$1")
readme=$(realpath "${2:-$here/../../README.md}")
examples=$(realpath "${3:-$here/../../examples}")
for tool in socat script; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh)"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $current: $*" >&2
  failures=$((failures + 1))
}

# Waits up to 15 s for the file to hold the text (as it reads once control bytes are gone).
wait_for() {  # file text
  for _ in $(seq 150); do
    tr -d '\000-\011\013-\037' < "$1" 2>/dev/null | grep -qF "$2" && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 20 s for the process to end; its exit status in $status.
wait_end() {  # pid
  for _ in $(seq 200); do
    if ! kill -0 "$1" 2>/dev/null; then
      status=0
      wait "$1" || status=$?
      return 0
    fi
    sleep 0.1
  done
  kill "$1" 2>/dev/null || true
  status=timeout
}

# Waits up to 15 s for the port that a listener names in its file (after the text); in $port.
wait_port() {  # file text
  for _ in $(seq 150); do
    port=$(sed -n "s/.*$2\([0-9][0-9]*\).*/\1/p" "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  return 1
}

# A fresh copy of the examples for one command; the caller's input is the FIFO in.fifo.
fresh() {
  dir="$work/run$((++runs))"
  mkdir -p "$dir" && cp -R "$examples"/. "$dir"/
  mkfifo "$dir/in.fifo"
}
runs=0

# The sysop at the door's terminal: types a name at the prompt, then F9.
run_local() {  # command
  fresh
  (cd "$dir" && TERM=xterm script -qfec "stty rows 25 cols 80; exec $1" /dev/null < in.fifo > out.txt 2>&1) &
  local door=$!
  pids+=("$door")
  exec 7> "$dir/in.fifo"
  wait_for "$dir/out.txt" "enter your name" || fail "no name prompt: $(tr -cd '[:print:]' < "$dir/out.txt" | tail -c 200)"
  printf 'SYSOP\r' >&7
  wait_for "$dir/out.txt" "(LOCAL)" || fail "no local status line after the name: $(tr -cd '[:print:]' < "$dir/out.txt" | tail -c 200)"
  printf '\033[20~' >&7  # F9
  wait_end "$door"
  exec 7>&-
  [ "$status" = 0 ] || fail "exit status $status, not 0"
}

# A caller on the door's standard input and output, who hangs up once the title came.
run_stdio() {  # command
  fresh
  (cd "$dir" && eval "exec env $1" < in.fifo > out.txt 2> err.txt) &
  local door=$!
  pids+=("$door")
  exec 7> "$dir/in.fifo"
  wait_for "$dir/out.txt" "InterBBS" || fail "the caller got no title: $(head -c 200 "$dir/err.txt")"
  exec 7>&-
  wait_end "$door"
  [ "$status" = 0 ] || fail "exit status $status after the caller hung up, not 0"
}

# A caller on socat at the far end of a socket: `listen` (the door connects or is handed a
# connection; socat listens on a port the system gives it, in $port) or `connect` to the
# port (the door listens). The caller hangs up once the title came.
start_socket_caller() {  # listen|connect [port]
  if [ "$1" = listen ]; then
    socat -d -d "TCP-LISTEN:0,bind=127.0.0.1" STDIO < "$dir/in.fifo" > "$dir/out.txt" 2> "$dir/socat.txt" &
  else
    socat "TCP:127.0.0.1:$2" STDIO < "$dir/in.fifo" > "$dir/out.txt" 2>/dev/null &
  fi
  caller=$!
  pids+=("$caller")
  exec 7> "$dir/in.fifo"
  if [ "$1" = listen ]; then
    wait_port "$dir/socat.txt" "listening on AF=2 127\.0\.0\.1:" || fail "socat did not listen: $(cat "$dir/socat.txt")"
  fi
}

finish_socket_caller() {
  local door=$1
  wait_for "$dir/out.txt" "InterBBS" || fail "the caller got no title: $(head -c 200 "$dir/err.txt")"
  exec 7>&-
  wait_end "$door"
  [ "$status" = 0 ] || fail "exit status $status after the caller hung up, not 0"
  kill "$caller" 2>/dev/null || true
}

run_socket() {  # command kind
  fresh
  local command door
  case "$2" in
    fd) start_socket_caller listen
        command=${1//2323/$port}
        (cd "$dir" && exec 5<>"/dev/tcp/127.0.0.1/$port" && eval "exec env $command" < /dev/null > door.txt 2> err.txt 7>&-) & ;;
    connect) start_socket_caller listen
        command=${1//2323/$port}
        (cd "$dir" && eval "exec env $command" < /dev/null > door.txt 2> err.txt 7>&-) & ;;
    tcp) command=${1//:2323/:0}
         (cd "$dir" && eval "exec env $command" < /dev/null > door.txt 2> err.txt 7>&-) &
         door=$!
         pids+=("$door")
         if ! wait_port "$dir/err.txt" "waiting for a caller on 127\.0\.0\.1:"; then
           fail "the door named no port: $(head -c 200 "$dir/err.txt")"
           return
         fi
         start_socket_caller connect "$port" ;;
  esac
  if [ -z "${door:-}" ]; then
    door=$!
    pids+=("$door")
  fi
  finish_socket_caller "$door"
}

# A command for a serial device: without the device here, the line cannot be opened.
run_device() {  # command device
  fresh
  if [ -c "$2" ]; then
    echo "skipped (there is a $2 here): $current"
    return
  fi
  (cd "$dir" && eval "exec env $1" < /dev/null > out.txt 2> err.txt) && status=0 || status=$?
  [ "$status" = 162 ] || fail "exit status $status without $2, not 162"
  grep -qF "$2" "$dir/err.txt" || fail "standard error does not name $2: $(cat "$dir/err.txt")"
}

# The example wall is kept in normal mode, which the import refuses (exit code 1, a plain
# reason, the wall as it was); with that wall gone, it imports into an InterBBS wall.
run_import() {  # command
  fresh
  (cd "$dir" && eval "exec env $1" < /dev/null > out.txt 2> err.txt) && status=0 || status=$?
  [ "$status" = 1 ] || fail "exit status $status on the normal-mode wall, not 1: $(cat "$dir/err.txt")"
  grep -q "does not fit InterBBS mode.*nothing was imported" "$dir/err.txt" || fail "no reason given: $(cat "$dir/err.txt")"
  cmp -s "$dir/wnote.dat" "$examples/wnote.dat" || fail "the refused import changed the wall"
  rm "$dir/wnote.dat"
  (cd "$dir" && eval "exec env $1" < /dev/null > out.txt 2> err.txt) && status=0 || status=$?
  [ "$status" = 0 ] || fail "exit status $status, not 0: $(cat "$dir/err.txt")"
}

# A command on the wall alone (--list, --remove, --export): it ends with 0 and leaves what it
# makes; a folder of the README's (/srv/www/) stands for the run's own.
run_wall_command() {  # command expected-output-file
  fresh
  local command=${1//\/srv\/www\//$dir\/}
  (cd "$dir" && eval "exec env $command" < /dev/null > out.txt 2> err.txt) && status=0 || status=$?
  [ "$status" = 0 ] || fail "exit status $status, not 0: $(cat "$dir/err.txt")"
  [ -s "$dir/$2" ] || fail "it left no $2"
}

mapfile -t commands < <(sed -nE 's/^[[:space:]]*((WALLNOTE_[A-Z0-9_]+=[^ ]+ )*wallnote (wallnote|caller)\.cfg[^#]*).*/\1/p' "$readme" |
  sed -E 's/[[:space:]]+$//' | sort -u)
[ "${#commands[@]}" -ge 8 ] || { echo "FAIL: only ${#commands[@]} example commands found in $readme" >&2; exit 1; }

for current in "${commands[@]}"; do
  command=$(sed -E "s|(^\| )wallnote |\1$program |" <<<"$current")
  case "$current" in
    "wallnote wallnote.cfg /L" | "wallnote wallnote.cfg /L IBBS") run_local "$command" ;;
    "wallnote wallnote.cfg --import") run_import "$command" ;;
    "wallnote wallnote.cfg --list" | "wallnote wallnote.cfg --export json") run_wall_command "$command" out.txt ;;
    "wallnote wallnote.cfg --remove 2 4") run_wall_command "$command" wnote.dat ;;
    "wallnote caller.cfg --check") run_wall_command "$command" out.txt ;;
    "wallnote wallnote.cfg --export html /srv/www/wall.html") run_wall_command "$command" wall.html ;;
    "wallnote wallnote.cfg --export atom /srv/www/wall.atom") run_wall_command "$command" wall.atom ;;
    "wallnote caller.cfg 5") run_device "$command" /dev/ttyS0 ;;
    "WALLNOTE_COM1=/dev/ttyUSB0 wallnote caller.cfg") run_device "$command" /dev/ttyUSB0 ;;
    "WALLNOTE_COM1=stdio wallnote caller.cfg" | \
      "WALLNOTE_COM1=stdio WALLNOTE_CHARSET=auto WALLNOTE_WRAP=auto wallnote caller.cfg") run_stdio "$command" ;;
    "WALLNOTE_COM1=fd:5 wallnote caller.cfg") run_socket "$command" fd ;;
    "WALLNOTE_COM1=tcp:127.0.0.1:2323 wallnote caller.cfg") run_socket "$command" tcp ;;
    "WALLNOTE_COM1=connect:127.0.0.1:2323 wallnote caller.cfg" | \
      "WALLNOTE_COM1=connect:127.0.0.1:2323:raw wallnote caller.cfg") run_socket "$command" connect ;;
    *) fail "the README shows a command that this test does not run" ;;
  esac
  echo "ran: $current"
done

[ "$failures" = 0 ] || { echo "FAIL: $failures of ${#commands[@]} example commands" >&2; exit 1; }
echo "PASS: ${#commands[@]} example commands of the README"
