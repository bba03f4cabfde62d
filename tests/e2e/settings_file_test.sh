#!/usr/bin/env bash
# The settings file as the real program takes it: every bad input refused before anything
# starts (exit code 78, one line naming the file and line, no log line written), a FIFO, a
# folder and an unreadable file refused without waiting, --check saying the faults with their lines and every
# setting with its source, and --settings-file making of the example fifteen-line
# configuration a settings file that the check reads to the same fifteen lines.
#
# usage: settings_file_test.sh [WALLNOTE-BINARY] [EXAMPLES-FOLDER]
# Exit status 0 when every check passes, 1 when one fails (with its reason).
set -u
source "$(dirname "$0")/e2e_lib.sh"

use_binary "${1:-}"
use_examples "${2:-}"
make_work

out="$work/out" err="$work/err"
head='; the settings
; of the
; test
; BBS'

# Writes wall.ini: the head, [wallnote] with a log, then the lines given.
write_ini() {  # line...
  { echo "$head"; echo "[wallnote]"; echo "log = $work/door.log"; printf '%s\n' "$@"; } > "$work/wall.ini"
}

run_door() {  # word...
  (cd "$work" && timeout 20 "$binary" wall.ini "$@" < /dev/null > "$out" 2> "$err")
  rc=$?
}

# line...|what standard error must say (the lines joined by \n in the table)
while IFS='|' read -r lines words said; do
  [ -z "$lines" ] && continue
  rm -f "$work/door.log"
  mapfile -t body < <(printf '%b' "$lines")
  write_ini "${body[@]}"
  # shellcheck disable=SC2086
  run_door $words /L
  [ "$rc" = 78 ] || fail "'$lines' $words: exit code $rc, not 78: $(cat "$err")"
  [ "$(cat "$err")" = "wallnote: $said" ] || fail "'$lines' $words: said '$(cat "$err")', not 'wallnote: $said'"
  [ -e "$work/door.log" ] && fail "'$lines' $words: the door started and logged"
done <<'CASES'
bbs_name Demo||wall.ini:7: no "=" on this line: write key = value, or start a comment with ;
[node 2||wall.ini:7: a section that is never closed: write it as [name]
drop_dir = /srv/node%N||wall.ini:7: %N in "drop_dir" with no node known: give the node on the command line, --node N
max_posts = 5|--node 0|--node 0: a node number is 1-99999
max_posts = 5|--node -1|--node -1: a node number is 1-99999
max_posts = 5|--node 100000|--node 100000: a node number is 1-99999
[node 0]||wall.ini:7: [node 0]: a node number is 1-99999
include = wall.ini||wall.ini:7: unknown key "include" (see wallnote --help)
charset = utf-16||wall.ini:7: "charset" is "utf-16": it takes cp437, utf8 or auto
CASES

# A 1 MB line, a NUL byte.
write_ini "bbs_name = $(head -c 1048576 /dev/zero | tr '\0' x)"
run_door /L
[ "$rc" = 78 ] && grep -qF "wall.ini:7: a line of 1048587 bytes" "$err" || fail "a 1 MB line: $rc $(head -c 200 "$err")"
write_ini "bbs_name = a"
printf 'x\0y = 1\n' >> "$work/wall.ini"
run_door /L
[ "$rc" = 78 ] && grep -qF "wall.ini:8: a NUL byte: a settings file is text" "$err" || fail "a NUL byte: $rc $(cat "$err")"

# A FIFO with no writer and a folder: refused at once, not waited on.
mkfifo "$work/fifo.ini"
(cd "$work" && timeout 10 "$binary" fifo.ini /L < /dev/null > "$out" 2> "$err")
rc=$?
[ "$rc" = 78 ] && grep -qF "fifo.ini is a FIFO, not a settings file" "$err" || fail "a FIFO: $rc $(cat "$err")"
mkdir "$work/folder.ini"
(cd "$work" && timeout 10 "$binary" folder.ini /L < /dev/null > "$out" 2> "$err")
rc=$?
[ "$rc" = 78 ] && grep -qF "folder.ini is a folder, not a settings file" "$err" || fail "a folder: $rc $(cat "$err")"

# --check of a FIFO: refused as well, not read.
(cd "$work" && timeout 10 "$binary" fifo.ini --check < /dev/null > "$out" 2> "$err")
rc=$?
[ "$rc" = 78 ] && grep -qF "fifo.ini is a FIFO, not a settings file" "$err" || fail "--check of a FIFO: $rc $(cat "$err")"

# A file the door's user cannot read (root reads any, so root runs the door as nobody).
mkdir "$work/locked"
echo "[wallnote]" > "$work/locked/wall.ini"
chmod 0 "$work/locked/wall.ini"
as_door_user=()
if [ "$(id -u)" = 0 ]; then
  need setpriv
  chmod 711 "$work" "$work/locked"
  as_door_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
(cd "$work/locked" && timeout 10 "${as_door_user[@]}" "$binary" wall.ini /L < /dev/null > "$out" 2> "$err")
rc=$?
[ "$rc" = 78 ] && [ "$(cat "$err")" = "wallnote: wall.ini cannot be read: Permission denied" ] ||
  fail "an unreadable file: $rc $(cat "$err")"
chmod 700 "$work"

# --check says each fault as a problem with its line, and goes on.
write_ini "charst = utf8" "[nodes]" "wrap = vt" "[node 2]" "max_posts = 3" "max_posts = 4" "frame_color = 16"
(cd "$work" && timeout 20 "$binary" wall.ini --node 2 --check < /dev/null > "$out" 2> "$err")
rc=$?
[ "$rc" = 1 ] || fail "--check of a faulty file ended with $rc"
for said in 'problem: wall.ini:7: unknown key "charst"; did you mean "charset"?' \
            'problem: wall.ini:8: unknown section [nodes]: the sections are [wallnote] and [node N]' \
            'problem: wall.ini:12: "max_posts" again in [node 2] (first on line 11)' \
            'problem: wall.ini:13: "frame_color" is "16": it takes a whole number from 1 to 15'; do
  grep -qF -- "$said" "$out" || fail "--check does not say '$said': $(cat "$out")"
done
printf '%s\n[wallnote]\nbbs_name = a\0b\n' "$head" > "$work/wall.ini"
(cd "$work" && timeout 20 "$binary" wall.ini --check < /dev/null > "$out" 2> "$err")
grep -qF 'problem: wall.ini:6: a NUL byte: a settings file is text' "$out" || fail "--check of a NUL byte: $(cat "$out")"

# A good file: each setting with its source.
write_ini "drop_dir = $work/node%N" "[node 2]" "max_posts = 30"
(cd "$work" && WALLNOTE_WRAP=vt timeout 20 "$binary" wall.ini --node 2 --drop "$work/n2/door32.sys" --check < /dev/null > "$out" 2> "$err")
for said in "  drop_dir = $work/n2  (command line --drop)" "  bbs_type = DOOR32  (command line --drop)" \
            "  max_posts = 30  (wall.ini:9)" "  wrap = vt  (WALLNOTE_WRAP)" "  log = $work/door.log  (wall.ini:6)" \
            "  frame_color = 9  (default)"; do
  grep -qF -- "$said" "$out" || fail "--check does not show '$said': $(cat "$out")"
done

# The example configuration made a settings file: the check reads the same fifteen lines.
cp "$examples/wallnote.cfg" "$work/old.cfg"
(cd "$work" && WALLNOTE_CHARSET=utf8 "$binary" old.cfg --settings-file > "$work/new.ini" 2> "$err") ||
  fail "--settings-file ended with $?: $(cat "$err")"
grep -qx 'charset = utf8' "$work/new.ini" || fail "--settings-file left out WALLNOTE_CHARSET: $(cat "$work/new.ini")"
numbers() { grep -E '^ +[0-9]+ [A-Za-z]' "$1" | sed -E 's/  line ".*"$//'; }
(cd "$work" && timeout 20 "$binary" old.cfg --check < /dev/null > "$work/old.check" 2>&1)
(cd "$work" && timeout 20 "$binary" new.ini --check < /dev/null > "$work/new.check" 2>&1)
[ "$(numbers "$work/old.check" | sed -n '1,3p;5,15p')" = "$(numbers "$work/new.check" | sed -n '1,3p;5,15p')" ] ||
  fail "the settings file reads to other lines: $(diff <(numbers "$work/old.check") <(numbers "$work/new.check"))"

# The wall listed from the settings file is the wall listed from the old configuration.
cp "$examples/wnote.dat" "$work/wnote.dat"
(cd "$work" && "$binary" old.cfg --list > "$work/old.list" 2> "$err") || fail "--list of old.cfg: $(cat "$err")"
(cd "$work" && "$binary" new.ini --list > "$work/new.list" 2> "$err") || fail "--list of new.ini: $(cat "$err")"
[ -s "$work/old.list" ] && cmp -s "$work/old.list" "$work/new.list" ||
  fail "--list differs: $(diff "$work/old.list" "$work/new.list")"

echo "PASS: settings file"
