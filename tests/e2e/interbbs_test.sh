#!/usr/bin/env bash
# InterBBS carried by real FidoNet software: Debian's crashmail (tosser) and binkd (binkp
# mailer) on 127.0.0.1. Every node is a door, a crashmail and a binkd in a folder of its own;
# posts are typed into real sessions of the door in tmux (local logon).
#
# 1. Two nodes: a post saved on A is on B's wall at B's next session, byte for byte, and the
#    other way round.
#    After the round trip no folder of either node holds anything the sysop must delete: the
#    received messages are killed as crashmail tosses them, the door's sent packets are
#    deleted by the scan script once crashmail took its own copy.
# 2. Three nodes, C off-line at first: A's post reaches B, then C once C's binkd is up (C
#    imports through binkd's after-receive hook, the door's import command); every node has
#    each post once, also after further sessions, and A's own post never comes back to A.
# 3. A stranger, a system with no password in A's node list (9:999/99), sends A a packet: it
#    lands in A's folder for unsecured files, which nothing imports, and never on a wall.
# 4. Two posts on A at the same time of day a day apart (a frozen clock), B down meanwhile:
#    both wait side by side in crashmail's folder and both reach B's wall.
# 5. Five systems in a full mesh, each saving a post of the same length in the same second
#    (a frozen clock names the packets, and their files get one time, as saves within one
#    second give them), all mail sent at once: every wall then holds every post once, with its
#    origin line, and nothing is left in any inbound or outbound. Run twice: tossed and
#    imported after all sessions, as a scheduled poll does (mesh_scheduled), and through
#    binkd's after-receive hook (mesh_hook). The sessions run through the shipped node.sh.
#
# The mail scripts are the shipped ones (examples/mail/): scan.sh for every poll, received.sh
# for binkd's hook and the scheduled toss and import, each node with a door-settings.sh of its
# own.
#
# usage: interbbs_test.sh [WALLNOTE-BINARY] [CHECKS]
# CHECKS is a comma-separated choice of two_nodes (1), three_nodes (2), stranger (3),
# two_days (4), mesh_scheduled and mesh_hook (5) (default: all). Exit status 0 when every
# check passes, 1 on the first failure (with a one-line reason), 77 when crashmail, binkd,
# faketime or tmux is missing. Every wait is bounded; every daemon started here is stopped at
# the end; the ports are below the kernel's range for outgoing connections and free when
# chosen, and a binkd that cannot listen fails the run with its own message.
set -u
source "$(dirname "$0")/e2e_lib.sh"

need crashmail binkd faketime tmux
use_binary "${1:-}"
choose "two_nodes three_nodes stranger two_days mesh_scheduled mesh_hook" "${2:-}"
mail_scripts="$repo/examples/mail"
# A post travels within 2 s here (binkd rescans every second); the bounds hold at more than
# five times the worst seen on a loaded machine.
timeout_s=20      # a screen to show, a door to end
delivery_s=40     # a post to travel from one node to another

make_work
start_tmux wallnote-ibbs

last_screen=""
last_wall=""
# After a failure: the wall last shown and the end of every node's logs.
fail_context() {
  [ -n "$last_wall" ] && [ -f "$last_wall" ] && { echo "--- the last wall shown"; cat "$last_wall"; }
  local log
  for log in "$work"/*/*.log; do
    [ -f "$log" ] && { echo "--- $log"; tail -n 15 "$log"; }
  done
  return 0
}

# ---------------------------------------------------------------- ports

used_ports=" "
# A port on 127.0.0.1 for a binkd to listen on: below the kernel's range of ports for
# outgoing connections (so no connection of this machine takes it meanwhile), not in use by
# any socket now, and not handed out by this run before. A port that another program takes
# before binkd binds it fails the run with binkd's own message (start_binkd).
free_port() {
  local low port hex
  low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  for _ in $(seq 1 200); do
    port=$((10000 + RANDOM % (low - 10000)))
    case "$used_ports" in *" $port "*) continue ;; esac
    hex=$(printf '%04X' "$port")
    if ! awk -v p=":$hex" 'toupper($2) ~ p"$" { found = 1 } END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
      used_ports="$used_ports$port "
      echo "$port"
      return 0
    fi
  done
  fail "no free port found"
}

# ---------------------------------------------------------------- nodes

# The lines of binkd's configuration that every system of the test shares: its folders
# under DIR, its address and names, a port of its own on 127.0.0.1 and quick rescans.
binkd_config() {  # dir address sysname sysop
  cat <<EOF
domain testnet $1/outbound 9
address $2@testnet
sysname "$3"
sysop "$4"
location "Loopback"
nodeinfo 115200,TCP,BINKP
iport $(cat "$1/port")
listen 127.0.0.1
bindaddr 127.0.0.1
rescan-delay 1
call-delay 1
log $1/binkd.log
loglevel 4
conlog 0
inbound $1/inbound
temp-inbound $1/tmpin
pid-file $1/binkd.pid
EOF
}

# make_node NAME NODE-NUMBER PEER-NAME:PEER-NUMBER... : the folders and settings of one node,
# 9:870/NODE-NUMBER (its port is taken from NAME/port when that is there). The door's inbound is binkd's inbound; crashmail writes its packets and
# the copies of attached files to a folder of its own, never the door's outbound.
make_node() {
  local name=$1 number=$2 dir="$work/$1"
  shift 2
  mkdir -p "$dir"/{door,inbound,insecure,door-out,netmail,outbound,packets,tmp,tmpin}
  [ -f "$dir/port" ] || free_port > "$dir/port"
  printf 'GAP\r\n.\r\nNode %s BBS\r\nunused\r\n0\r\n%s\r\n%s\r\n%s\r\n0\r\n9\r\n11\r\n14\r\n15\r\n20\r\nN\r\n' \
    "$name" "$dir/inbound" "$dir/door-out" "$dir/netmail" > "$dir/door/wall.cfg"
  printf '9:870/%s\r\n' "$number" > "$dir/door/NODE.DAT"
  cat > "$dir/crashmail.prefs" <<EOF
SYSOP "Sysop $name"
LOGFILE "$dir/crashmail.log"
LOGLEVEL 3
DUPEFILE "$dir/dupes" 200
DUPEMODE IGNORE
DEFAULTZONE 9
INBOUND "$dir/inbound"
OUTBOUND "$dir/outbound"
TEMPDIR "$dir/tmp"
CREATEPKTDIR "$dir/tmp"
PACKETDIR "$dir/packets"
STATSFILE "$dir/stats"
ALLOWKILLSENT
IMPORTEMPTYNETMAIL
AKA 9:870/$number
FILTER TYPE=NETMAIL and SOURCE=TOSSED and TOLOCALAKA and FILEATTACH and FROMNAME=Wallnote and TONAME=Wallnote
KILL
EOF
  binkd_config "$dir" "9:870/$number" "Node $name" "Sysop $name" > "$dir/binkd.cfg"
  printf 'remove-try-files\ninbound-nonsecure %s\n' "$dir/insecure" >> "$dir/binkd.cfg"
  local peer peer_name peer_number
  for peer in "$@"; do
    peer_name=${peer%%:*}
    peer_number=${peer#*:}
    printf '9:870/%s\r\n' "$peer_number" >> "$dir/door/NODE.DAT"
    printf 'NODE 9:870/%s "" ""\nROUTE "9:870/%s" "9:870/%s" 9:870/%s\n' \
      "$peer_number" "$peer_number" "$peer_number" "$number" >> "$dir/crashmail.prefs"
    # a password for every system of the network: only their files reach the inbound
    echo "node 9:870/$peer_number@testnet 127.0.0.1:$(cat "$work/$peer_name/port") secret" >> "$dir/binkd.cfg"
  done
  echo "NETMAIL \"NETMAIL\" 9:870/$number MSG \"$dir/netmail\"" >> "$dir/crashmail.prefs"
  write_door_settings "$name"
}

# The node's door-settings.sh, which the shipped scripts read.
write_door_settings() {  # name
  local dir="$work/$1"
  cat > "$dir/door-settings.sh" <<EOF
DOOR_DIR=$dir/door
DOOR_CONFIG=wall.cfg
DOOR_WORDS=IBBS
DOOR_OUTBOUND=$dir/door-out
DOOR_NETMAIL=$dir/netmail
CRASHMAIL_PREFS=$dir/crashmail.prefs
export WALLNOTE_LOG=$dir/door/wallnote.log
EOF
}

# Runs a shipped mail script for the node, with its settings and this door.
mail_script() {  # name script [arguments]
  local dir="$work/$1" script=$2
  shift 2
  DOOR_SETTINGS="$dir/door-settings.sh" WALLNOTE="$binary" sh "$mail_scripts/$script" "$@"
}

# binkd's after-receive hook is the shipped received.sh (toss, then the door's import); the
# hook line runs it through a wrapper that keeps its output and exit status for the test.
add_receive_hook() {  # name
  local dir="$work/$1"
  cat > "$dir/hook.sh" <<EOF
#!/bin/sh
DOOR_SETTINGS="$dir/door-settings.sh" WALLNOTE="$binary" sh "$mail_scripts/received.sh" >> "$dir/hook.out" 2>&1
echo "import exit \$?" >> "$dir/hook.out"
EOF
  chmod +x "$dir/hook.sh"
  printf 'exec "%s" *.pkt *.PKT *.wln* *.WLN*\n' "$dir/hook.sh" >> "$dir/binkd.cfg"
}

start_binkd() {  # name
  binkd -q "$work/$1/binkd.cfg" > "$work/$1/binkd.out" 2>&1 &
  note_pid $!
  echo "$!" > "$work/$1/binkd.daemon"
  keep_trying 10 listening_or_gone "$1" || fail "$1: binkd to listen: not within 10s"
  listening "$1" || fail "$1: binkd cannot listen on port $(cat "$work/$1/port"): $(binkd_complaint "$1")"
}
# True once binkd listens on its port (state 0A in /proc/net/tcp).
listening() {
  grep -qi "0100007F:$(printf '%04X' "$(cat "$work/$1/port")") 00000000:0000 0A" /proc/net/tcp
}
listening_or_gone() { listening "$1" || ! kill -0 "$(cat "$work/$1/binkd.daemon")" 2>/dev/null || binkd_complaint "$1" | grep -q .; }
# binkd's own words on why it could not listen.
binkd_complaint() { cat "$work/$1/binkd.log" "$work/$1/binkd.out" 2>/dev/null | grep -iE "bind\(\)|address already in use" | tail -n 1; }

# Runs COMMAND with its arguments until it succeeds, for at most SECONDS.
wait_until() {  # seconds what command...
  local seconds=$1 what=$2
  shift 2
  keep_trying "$seconds" "$@" || fail "$what: not within ${seconds}s"
}

# Tosses what binkd received into the netmail folder, as the mail software's poll does.
toss() { crashmail settings "$work/$1/crashmail.prefs" toss >> "$work/$1/crashmail.out" 2>&1; }
# Packs the door's new netmail for binkd to send, with the shipped scan script.
scan() { mail_script "$1" scan.sh >> "$work/$1/crashmail.out" 2>&1; }

# ---------------------------------------------------------------- sessions

session_count=0
session_clock=""  # when set, the door's clock stands still at this date and time
# One session of the node's door in InterBBS mode, local logon as NAME; with two lines it
# posts them, without it answers N. The wall as it was shown is then in $last_wall, the
# session's last screen in $last_screen.
session() {  # node user [line1 line2]
  local node=$1 user=$2 session clock=()
  session_count=$((session_count + 1))
  session="s$session_count-$node"
  ls "$work/$node/netmail" | sort > "$work/$node.netmail.before"
  # Only the time of day stands still: the door's waits run on the monotonic clock. A
  # sanitizer build accepts the clock's library loaded before its run time.
  [ -n "$session_clock" ] &&
    clock=(env FAKETIME_DONT_FAKE_MONOTONIC=1 "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
      faketime -f "$session_clock")
  start_in_pane "$session" 80 25 --in "$work/$node/door" -- "${clock[@]}" "$binary" wall.cfg /L IBBS
  wait_for_text "$session" "Please enter your name:" "the name prompt"
  t send-keys -t "$session" "$user" Enter
  continue_until "$session" "Enter a message? y/N" Space 30
  # the wall as shown, before the dialog clears the screen (and what scrolled off it)
  t capture-pane -p -S -200 -t "$session" > "$work/$session.wall"
  last_wall="$work/$session.wall"
  if [ $# -ge 4 ]; then
    t send-keys -t "$session" y
    wait_for_text "$session" "You have 2 lines" "the two lines' prompt"
    t send-keys -t "$session" "$3" Enter "$4" Enter
    wait_for_text "$session" "Do you wish to save this Wallnote?" "the save question"
    t send-keys -t "$session" Enter
  else
    t send-keys -t "$session" n
  fi
  wait_for_end "$session"
  screen_of "$session" > "$work/$session.screen"
  check_exit_code "$session" 0 "after the session"
  t kill-session -t "$session"
  last_screen="$work/$session.screen"
}

# The post file's records (four lines each) as one line per record, fields joined by "|".
records_of() {  # node
  [ -f "$work/$1/door/wnote.dat" ] || return 0
  tr -d '\r' < "$work/$1/door/wnote.dat" | paste -d '|' - - - -
}
record_count() {  # node record
  records_of "$1" | grep -cxF -- "$2"
}
# True once the node's inbound holds a post packet.
packet_arrived() { ls "$work/$1/inbound" | grep -qi '\.wln'; }
# True once the node's inbound holds that many post packets.
packets_arrived() { [ "$(ls "$work/$1/inbound" | grep -ci '\.wln')" = "$2" ]; }
# True once the node's wall holds the record.
on_wall() { [ "$(record_count "$1" "$2")" -ge 1 ]; }

expect_once() {  # node record why
  local count
  count=$(record_count "$1" "$2")
  [ "$count" = 1 ] || fail "$1: the post \"$2\" is on the wall $count times $3"
}

# The files in the node's mail folders that are left for the sysop to delete.
leftovers() {  # node
  (cd "$work/$1" && find inbound insecure door-out netmail outbound packets tmp tmpin -type f | sort)
}
# True once nothing waits in the node's outbound: binkd sent every file of its lists.
outbound_empty() { [ -z "$(cd "$work/$1" && find outbound packets -type f)" ]; }

# Sends what the node's door left for the mail software: crashmail packs it, and binkd
# (running) calls the other nodes within its rescan delay. The messages the door wrote at
# the node's last session must be gone then (netmail that came in stays).
send_from() {  # node
  local written message
  written=$(comm -13 "$work/$1.netmail.before" <(ls "$work/$1/netmail" | sort))
  [ -n "$written" ] || fail "$1: the door wrote no netmail message"
  scan "$1"
  for message in $written; do
    [ -e "$work/$1/netmail/$message" ] && fail "$1: crashmail left the door's $message unsent"
  done
  return 0
}

# ---------------------------------------------------------------- 1. two nodes

check_two_nodes() {
  local name record_a record_b
  for name in A B; do mkdir -p "$work/$name" && free_port > "$work/$name/port"; done
  make_node A 1 B:2
  make_node B 2 A:1
  start_binkd A
  start_binkd B

  session A "Ann Able" "Hello from A" "a post that travels"
  record_a=$(records_of A | tail -n 1)
  [ "$record_a" = "Ann Able|Hello from A|a post that travels|*Origin: Node A BBS 9:870/1" ] ||
    fail "A: the saved record is \"$record_a\""
  [ -f "$work/A/netmail/2.msg" ] || fail "A: the first message is not 2.msg: $(ls "$work/A/netmail")"
  send_from A
  wait_until "$delivery_s" "B: A's post to arrive" packet_arrived B
  toss B
  session B "Bob Baker" "Hello from B" "and back again"
  grep -qF "Hello from A" "$last_wall" || fail "B: A's post is not on B's wall at B's session"
  expect_once B "$record_a" "after B's session"
  head -c "$(wc -c < "$work/A/door/wnote.dat")" "$work/B/door/wnote.dat" | cmp -s - "$work/A/door/wnote.dat" ||
    fail "B: A's post is not byte for byte A's record"
  ls "$work/B/inbound" | grep -qi '\.wln' && fail "B: the packet was left in the inbound: $(ls "$work/B/inbound")"

  record_b=$(records_of B | tail -n 1)
  [ "$record_b" = "Bob Baker|Hello from B|and back again|*Origin: Node B BBS 9:870/2" ] ||
    fail "B: the saved record is \"$record_b\""
  send_from B
  wait_until "$delivery_s" "A: B's post to arrive" packet_arrived A
  toss A
  session A "Ann Able"
  grep -qF "Hello from B" "$last_wall" || fail "A: B's post is not on A's wall at A's session"
  cmp -s "$work/A/door/wnote.dat" "$work/B/door/wnote.dat" || fail "A and B do not hold the same wall byte for byte"
  expect_once A "$record_a" "at A"
  expect_once A "$record_b" "at A"
  echo "ok: two nodes, a post each way"

  for name in A B; do
    wait_until "$delivery_s" "$name: binkd to send what waits" outbound_empty "$name"
    [ -z "$(leftovers "$name")" ] || fail "$name: files left after the round trip: $(leftovers "$name" | tr '\n' ' ')"
  done
  echo "ok: nothing left to delete by hand"

  stop_noted
}

# ---------------------------------------------------------------- 2. three nodes, C off-line

check_three_nodes() {
  local name record
  rm -rf "$work/A" "$work/B"
  # every port first: each node's settings name the others'
  for name in A B C; do mkdir -p "$work/$name" && free_port > "$work/$name/port"; done
  make_node A 1 B:2 C:3
  make_node B 2 A:1 C:3
  make_node C 3 A:1 B:2
  add_receive_hook C
  start_binkd A
  start_binkd B

  session A "Ann Able" "A post for all" "two of three are up"
  record=$(records_of A | tail -n 1)
  [ -f "$work/A/netmail/2.msg" ] && [ -f "$work/A/netmail/3.msg" ] || fail "A: messages $(ls "$work/A/netmail")"
  [ "$(ls "$work/A/door-out" | wc -l)" = 2 ] || fail "A: not one packet per node: $(ls "$work/A/door-out")"
  send_from A
  wait_until "$delivery_s" "B: A's post to arrive" packet_arrived B
  toss B
  session B "Bob Baker"
  grep -qF "A post for all" "$last_wall" || fail "B: A's post is not on B's wall"
  expect_once B "$record" "at B while C is off-line"

  start_binkd C
  wait_until "$delivery_s" "C: A's post to arrive and be imported by the hook" on_wall C "$record"
  session C "Cy Cole"
  grep -qF "A post for all" "$last_wall" || fail "C: A's post is not on C's wall"
  grep -q "import exit 0" "$work/C/hook.out" || fail "C: the import command did not end with 0: $(cat "$work/C/hook.out")"

  # Nothing more is on its way: further sessions leave every wall as it is.
  for name in A B C; do wait_until "$delivery_s" "$name: binkd to send what waits" outbound_empty "$name"; done
  toss A
  toss B
  session A "Ann Able"
  session B "Bob Baker"
  session C "Cy Cole"
  expect_once A "$record" "at A, its own post"
  expect_once B "$record" "at B"
  expect_once C "$record" "at C"
  [ "$(records_of A | wc -l)" = 1 ] || fail "A: its wall holds more than its own post: $(records_of A)"
  echo "ok: three nodes, one off-line at first"
}

# ---------------------------------------------------------------- 3. a stranger

# A system that A does not know sends a post packet by binkd, with no password.
check_stranger() {
  local dir="$work/S" record="Mallory|from outside|on your wall?|*Origin: Nowhere 9:999/99"
  rm -rf "$work/A" "$work/B" "$work/C"
  for name in A B; do mkdir -p "$work/$name" && free_port > "$work/$name/port"; done
  make_node A 1 B:2
  add_receive_hook A
  start_binkd A
  mkdir -p "$dir"/{outbound,inbound,tmpin,files}
  free_port > "$dir/port"
  binkd_config "$dir" 9:999/99 "Stranger" "Nobody" > "$dir/binkd.cfg"
  echo "node 9:870/1@testnet 127.0.0.1:$(cat "$work/A/port") -" >> "$dir/binkd.cfg"
  printf 'Mallory\r\nfrom outside\r\non your wall?\r\n*Origin: Nowhere 9:999/99\r\n' > "$dir/files/STRANGE.WLN"
  # A's address 9:870/1 in binkd's outbound: net 870 and node 1 in hexadecimal
  echo "$dir/files/STRANGE.WLN" > "$dir/outbound/03660001.flo"
  start_binkd S
  wait_until "$delivery_s" "A: the stranger's packet to arrive" test -f "$work/A/insecure/STRANGE.WLN"
  ls "$work/A/inbound" | grep -qi '\.wln' && fail "A: the stranger's packet is in the inbound that the door imports"
  session A "Ann Able"
  grep -qF "from outside" "$last_wall" && fail "A: the stranger's post is on A's wall"
  [ "$(record_count A "$record")" = 0 ] || fail "A: the stranger's post is in A's wall file"
  [ -z "$(records_of A)" ] || fail "A: the wall file holds $(records_of A)"
  echo "ok: a stranger's packet never reaches a wall"
  stop_noted
}

# ---------------------------------------------------------------- 4. two days, one time of day

check_two_days() {
  local first second
  rm -rf "$work/A" "$work/B" "$work/C" "$work/S"
  for name in A B; do mkdir -p "$work/$name" && free_port > "$work/$name/port"; done
  make_node A 1 B:2
  make_node B 2 A:1
  start_binkd A
  session_clock="2027-01-05 14:07:09"
  session A "Ann Able" "Tuesday at 14:07:09" "B is down"
  first=$(records_of A | tail -n 1)
  send_from A
  session_clock="2027-01-06 14:07:09"
  session A "Ann Able" "Wednesday at 14:07:09" "B is still down"
  second=$(records_of A | tail -n 1)
  session_clock=""
  send_from A
  [ "$(ls "$work/A/packets" | wc -l)" = 2 ] || fail "A: crashmail does not hold both packets: $(ls "$work/A/packets")"
  start_binkd B
  wait_until "$delivery_s" "B: both posts to arrive" packets_arrived B 2
  toss B
  session B "Bob Baker"
  grep -qF "Tuesday at 14:07:09" "$last_wall" || fail "B: the first post is not on B's wall"
  grep -qF "Wednesday at 14:07:09" "$last_wall" || fail "B: the second post is not on B's wall"
  expect_once B "$first" "at B"
  expect_once B "$second" "at B"
  echo "ok: two posts at one time of day a day apart both arrive"
  stop_noted
}

# ---------------------------------------------------------------- 5. five systems at once

mesh="A:1 B:2 C:3 D:4 E:5"

# A session through the shipped node.sh, as a BBS starts the door: a local DOOR.SYS (speed 0)
# for USER in the node's drop folder, the door in InterBBS mode on its own terminal. It posts
# the two lines.
node_session() {  # node user line1 line2
  local node=$1 dir="$work/$1" session clock=()
  session_count=$((session_count + 1))
  session="s$session_count-$node"
  ls "$dir/netmail" | sort > "$work/$node.netmail.before"
  mkdir -p "$dir/drop"
  printf '%s\r\n' "COM0:" 0 8 1 0 Y Y Y Y "$2" "ANYTOWN, ST" 555-555-1212 555-555-1212 SECRET 100 42 12/21/26 3600 60 \
    GR 23 Y 1,2,3,4 1 12/31/99 0 0 0 999 'C:\BBS\FILES.LST' "" "" "$2" "" "" 12:00 Y N Y 7 0 01/01/80 10:00 10:05 \
    32768 0 0 0 "" 0 10 0 > "$dir/drop/DOOR.SYS"
  [ -n "$session_clock" ] &&
    clock=(env FAKETIME_DONT_FAKE_MONOTONIC=1 "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
      faketime -f "$session_clock")
  start_in_pane "$session" 80 25 --in "$dir" -- env DOOR_SETTINGS="$dir/door-settings.sh" WALLNOTE="$binary" \
    "${clock[@]}" sh "$mail_scripts/node.sh" 1 "$dir/drop/DOOR.SYS"
  continue_until "$session" "Enter a message? y/N" Space 30
  t send-keys -t "$session" y
  wait_for_text "$session" "You have 2 lines" "the two lines' prompt"
  t send-keys -t "$session" "$3" Enter "$4" Enter
  wait_for_text "$session" "Do you wish to save this Wallnote?" "the save question"
  t send-keys -t "$session" Enter
  wait_for_end "$session"
  check_exit_code "$session" 0 "after the session"
  t kill-session -t "$session"
}

# Every node's record of its own post, "User X|..." with its origin line.
mesh_record() {  # name number
  echo "User $1|A post from $1|in one second|*Origin: Node $1 BBS 9:870/$2"
}
wall_complete() {  # node
  local peer
  for peer in $mesh; do on_wall "$1" "$(mesh_record "${peer%%:*}" "${peer#*:}")" || return 1; done
}

# way: scheduled (toss and import once all mail is in) or hook (binkd's after-receive hook)
check_mesh() {  # way
  local way=$1 node name number peers peer second="2027-01-05 14:07:09"
  rm -rf "$work"/[A-ES]
  for node in $mesh; do mkdir -p "$work/${node%%:*}" && free_port > "$work/${node%%:*}/port"; done
  for node in $mesh; do
    name=${node%%:*}
    number=${node#*:}
    peers=""
    for peer in $mesh; do [ "$peer" = "$node" ] || peers="$peers $peer"; done
    # shellcheck disable=SC2086  # the peers are words
    make_node "$name" "$number" $peers
    [ "$way" = hook ] && add_receive_hook "$name"
  done
  # every post saved in the same second, a post of the same length on every system
  session_clock=$second
  for node in $mesh; do
    name=${node%%:*}
    node_session "$name" "User $name" "A post from $name" "in one second"
    [ "$(records_of "$name" | tail -n 1)" = "$(mesh_record "$name" "${node#*:}")" ] ||
      fail "$name: the saved record is \"$(records_of "$name" | tail -n 1)\""
  done
  session_clock=""
  for node in $mesh; do send_from "${node%%:*}"; done
  # saved within one second: every packet's file has the same time
  touch -d "$second" "$work"/*/packets/*
  for node in $mesh; do start_binkd "${node%%:*}"; done
  for node in $mesh; do wait_until "$delivery_s" "${node%%:*}: binkd to send what waits" outbound_empty "${node%%:*}"; done
  if [ "$way" = scheduled ]; then
    for node in $mesh; do
      name=${node%%:*}
      mail_script "$name" received.sh >> "$work/$name/poll.out" 2>&1 ||
        fail "$name: the scheduled toss and import ended with $?: $(tail -n 3 "$work/$name/poll.out")"
    done
  fi
  for node in $mesh; do wait_until "$delivery_s" "${node%%:*}: every post on the wall" wall_complete "${node%%:*}"; done
  stop_noted
  for node in $mesh; do
    name=${node%%:*}
    for peer in $mesh; do expect_once "$name" "$(mesh_record "${peer%%:*}" "${peer#*:}")" "($way)"; done
    [ "$(records_of "$name" | wc -l)" = 5 ] || fail "$name: the wall holds $(records_of "$name" | wc -l) posts, not 5"
    [ -z "$(leftovers "$name")" ] || fail "$name: files left ($way): $(leftovers "$name" | tr '\n' ' ')"
    grep -q "run-time error" "$work/$name/door/wallnote.log" && fail "$name: $(grep "run-time error" "$work/$name/door/wallnote.log")"
    if [ "$way" = hook ]; then
      grep -v "import exit 0" "$work/$name/hook.out" | grep -q "import exit" && fail "$name: the hook: $(cat "$work/$name/hook.out")"
    fi
  done
  grep -q "packets imported" "$work/A/door/wallnote.log" || fail "A: the import logged nothing"
  echo "ok: five systems saving in one second ($way): every post on every wall once"
}
check_mesh_scheduled() { check_mesh scheduled; }
check_mesh_hook() { check_mesh hook; }

run_in_turn check_
