#!/usr/bin/env bash
# The README's set-up of each BBS package, checked by the real program: its settings file and
# the door's command line with the BBS's codes are read from the README's "Setting it up on a
# BBS package", the paths put below a work folder, and for two nodes the BBS's drop file
# written where the set-up says. `wallnote SETTINGS --node ... --check` must then find each
# node's own drop file, caller, line and console socket, with no problem.
#
# usage: bbs_setups_test.sh [WALLNOTE-BINARY] [README]
# Exit status 0 when every check passes, 1 at the first that fails (with its reason).
# KEEP_WORK=1 keeps the work folder and names it.
set -u
source "$(dirname "$0")/e2e_lib.sh"

use_binary "${1:-}"
readme=$(realpath "${2:-$(dirname "$0")/../../README.md}")
make_work

door_folder=/srv/bbs/doors/wallnote

# The README's section of a package, under the heading of the packages.
section() {  # heading
  awk -v title="### $1" '
    /^## Setting it up on a BBS package$/ { packages = 1; next }
    packages && /^## / { exit }
    packages && found && /^### / { exit }
    packages && $0 == title { found = 1 }
    found { print }' "$readme"
}

# The n-th (from 1) fenced block of a kind in the text on standard input.
fenced_block() {  # kind n
  awk -v fence="\`\`\`$1" -v n="$2" '
    inside && /^```/ { inside = 0; if (count == n) exit; next }
    inside && count == n { print }
    $0 == fence { inside = 1; count++ }'
}

# The n-th (from 1) command line of the door in the text on standard input, without the
# program: up to the end of its code span or quotes, or the blanks before a menu's own words.
door_words() {  # n
  grep -o '/usr/bin/wallnote [^`"]*' | sed -n "$1p" | sed -E 's|^/usr/bin/wallnote ||; s/  .*//'
}

# ENiGMA's words: the quoted strings of the menu entry's args list.
hjson_args() {
  sed -n '/args: \[/,/\]/p' | grep -o '"[^"]*"' | tr -d '"' | tr '\n' ' '
}

# A path of the README below the work folder; the door's folder is the work folder's door/.
rooted() {  # path
  case "$1" in
    "$door_folder"*) printf '%s\n' "$work/door${1#"$door_folder"}" ;;
    /*) printf '%s\n' "$work$1" ;;
    *) printf '%s\n' "$1" ;;
  esac
}

door32() {  # handle caller node: the DOOR32.SYS of a telnet caller (or stdio for a handle of 0 or -1)
  printf '2\r\n%s\r\n38400\r\nBBS\r\n1\r\nReal Name\r\n%s\r\n50\r\n60\r\n1\r\n%s\r\n' "$1" "$2" "$3"
}
chain_txt() {  # caller: the CHAIN.TXT of a caller on port 1
  local line
  for line in 1 ALIAS "$1" "" 25 M 0.00 12/21/26 80 25 50 0 0 1 1 3575.00 gfiles data log 38400 1; do
    printf '%s\n' "$line"
  done
}

checks=0
# package|heading|ini block|command line (0: ENiGMA's args)|code=meaning ...|drop path of node 1, 2 (@ for the node)|file kind|handles of nodes 1, 2|line of the session
while IFS='|' read -r package heading block line codes drop kind handles expected; do
  [ -z "$package" ] && continue
  text=$(section "$heading")
  [ -n "$text" ] || { fail "$package: the README has no section \"$heading\""; }
  fenced_block ini "$block" <<<"$text" > "$work/settings.ini"
  [ -s "$work/settings.ini" ] || { fail "$package: no settings file in the README's section"; }
  rm -rf "$work/door" "$work/sbbs" "$work/srv" "$work/mystic"
  mkdir -p "$work/door/console"
  while IFS= read -r setting; do
    if [[ "$setting" =~ ^([a-z_0-9]+)\ =\ (/.*)$ ]]; then setting="${BASH_REMATCH[1]} = $(rooted "${BASH_REMATCH[2]}")"; fi
    printf '%s\n' "$setting"
  done < "$work/settings.ini" > "$work/door/wallnote.ini"
  if [ "$line" = 0 ]; then words=$(hjson_args <<<"$text"); else words=$(door_words "$line" <<<"$text"); fi
  [ -n "$words" ] || { fail "$package: no command line of the door in the README's section"; }
  read -r -a handle <<<"$handles"
  for node in 1 2; do
    path=$(rooted "${drop//@/$node}")
    mkdir -p "$(dirname "$path")"
    caller="CALLER$node"
    case "$kind" in
      door32) door32 "${handle[$((node - 1))]}" "$caller" "$node" > "$path" ;;
      chain) chain_txt "$caller" > "$path" ;;
    esac
    command=()
    for word in $words; do
      filled=$(rooted "$word")
      for code in $codes; do
        [ "$word" = "${code%%=*}" ] || continue
        case "${code#*=}" in
          node) filled=$node ;;
          file) filled=$path ;;
          folder) filled=$(dirname "$path")/ ;;
        esac
      done
      command+=("$filled")
    done
    [ "$codes" = after ] && command+=("$node")
    (cd "$work/door" && timeout 20 "$binary" "${command[@]}" --check < /dev/null > "$work/out" 2> "$work/err")
    rc=$?
    what="$package node $node (${command[*]})"
    [ "$rc" = 0 ] || fail "$what: --check ended with $rc: $(grep -a problem "$work/out") $(cat "$work/err")"
    grep -qxF "  drop file  $path" "$work/out" || fail "$what: not its drop file $path: $(grep -a 'drop file ' "$work/out")"
    grep -qxF "  caller     \"$caller\"" "$work/out" || fail "$what: not its caller $caller: $(grep -a 'caller ' "$work/out")"
    line_said=${expected//@/${handle[$((node - 1))]}}
    grep -a '^  line  ' "$work/out" | grep -qF "$line_said" || fail "$what: not the line '$line_said': $(grep -a '^  line ' "$work/out")"
    grep -qF "WALLNOTE_CONSOLE=$work/door/console/node$node.sock" "$work/out" ||
      fail "$what: not its own console socket: $(grep -a CONSOLE "$work/out")"
    checks=$((checks + 1))
  done
done << 'SETUPS'
Synchronet|Synchronet|1|1|%#=node|/sbbs/node@/door32.sys|door32|0 -1|the caller on standard input and output
WWIV 5|WWIV 5|1|1|%N=node %E=file|/srv/bbs/wwiv/e/@/temp/door32.sys|door32|0 0|the caller on standard input and output
WWIV 5 with CHAIN.TXT|WWIV 5|2|2|%N=node %C=file|/srv/bbs/wwiv/e/@/temp/CHAIN.TXT|chain|- -|the caller on standard input and output
Mystic|Mystic|1|1|%3=node %P=folder|/mystic/temp@/door32.sys|door32|9 11|the socket of descriptor @
ENiGMA|ENiGMA½|1|0|{node}=node {dropFilePath}=file|/srv/bbs/enigma/drop/node@/DOOR32.SYS|door32|-1 0|the caller on standard input and output
Talisman|Talisman|1|1|after|/srv/bbs/talisman/temp/@/door32.sys|door32|5 6|the socket of descriptor @
Maximus NG|Maximus NG|1|1|%k=node|/srv/bbs/max/node0@/door32.sys|door32|7 8|the socket of descriptor @
SETUPS

[ "$checks" = 14 ] || fail "$checks of 14 nodes checked"
echo "PASS: $checks nodes of the README's BBS set-ups"
