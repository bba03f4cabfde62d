#!/usr/bin/env bash
# Fails when a file of one layer includes a header of a layer above it. The layers, lowest
# first: host, pc, posts, machine, door, ibbs, wall, sysop. A file's layer is its top folder, whatever
# the subfolder (src/LAYER/..., tests/LAYER/...); the test harness's files have the layers
# listed below. An include "LAYER/..." or <LAYER/...> names a header of that layer,
# "harness/FILE" one of the harness's. src/main.cpp, bench/ and fuzz/ compose the whole
# program and are not checked. The build refuses an upward include too; this check names
# every one at once.
#
# usage: check_includes.sh SOURCE-ROOT    checks src/ and tests/ under the root
#        check_includes.sh --self-test     shows that the check finds what it must, in a
#                                          scratch tree
set -euo pipefail

layers=(host pc posts machine door ibbs wall sysop)

# The harness's files: the temporary folder, screen reading and the paced host serve every
# layer, DoorTest the door layer, the session fixtures the application.
harness_layer() {
  case "$1" in
    temp_folder.h | temp_folder.cpp | screen_rows.h | screen_rows.cpp | vterm_screen.h | vterm_screen.cpp | paced_host.h | descriptor_ends.h | terminal_settings.h) echo host ;;
    door_test.h | door_test.cpp) echo door ;;
    session_test.h | session_test.cpp | session.h) echo wall ;;
    *) echo "" ;;
  esac
}

rank_of() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then
      echo "$i"
      return
    fi
  done
  echo ""
}

# The layer of a file, by its path below the root; "-" for a file the check leaves alone.
layer_of_file() {
  local path=$1 first second rest
  IFS=/ read -r first second rest <<<"$path"
  case "$first" in
    src)
      if [ -z "$rest" ]; then
        [ "$second" = main.cpp ] && echo - || echo ""
      else
        [ -n "$(rank_of "$second")" ] && echo "$second" || echo ""
      fi
      ;;
    tests)
      if [ "$second" = harness ]; then
        harness_layer "$rest"
      elif [ -n "$rest" ] && [ -n "$(rank_of "$second")" ]; then
        echo "$second"
      else
        echo ""
      fi
      ;;
    *) echo - ;;
  esac
}

# The layer of an included name; "-" for a header outside the layers (the standard
# library, GoogleTest, a file beside the includer).
layer_of_include() {
  local name=$1 first rest
  IFS=/ read -r first rest <<<"$name"
  if [ -z "$rest" ]; then
    echo -
  elif [ "$first" = harness ]; then
    local layer
    layer=$(harness_layer "$rest")
    [ -n "$layer" ] && echo "$layer" || echo "?"
  elif [ -n "$(rank_of "$first")" ]; then
    echo "$first"
  else
    echo -
  fi
}

check_tree() {
  local root=$1 failures=0 file relative layer line_number line name included
  [ -d "$root/src" ] || { echo "check_includes: no src/ in $root" >&2; return 2; }
  while IFS= read -r -d '' file; do
    relative=${file#"$root"/}
    layer=$(layer_of_file "$relative")
    if [ -z "$layer" ]; then
      echo "$relative: not in a layer (${layers[*]}) nor the harness's list"
      failures=$((failures + 1))
      continue
    fi
    [ "$layer" = - ] && continue
    line_number=0
    while IFS= read -r line || [ -n "$line" ]; do
      line_number=$((line_number + 1))
      [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([^\"\>]+)[\"\>] ]] || continue
      name=${BASH_REMATCH[1]}
      included=$(layer_of_include "$name")
      [ "$included" = - ] && continue
      if [ "$included" = "?" ]; then
        echo "$relative:$line_number: includes $name, a harness file without a layer"
        failures=$((failures + 1))
      elif [ "$(rank_of "$included")" -gt "$(rank_of "$layer")" ]; then
        echo "$relative:$line_number: the $layer layer includes $name of the $included layer above it"
        failures=$((failures + 1))
      fi
    done <"$file"
  done < <(find "$root/src" "$root/tests" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
  if [ "$failures" -gt 0 ]; then
    echo "check_includes: $failures upward or unplaced includes"
    return 1
  fi
  echo "check_includes: every include goes down the layers"
}

# A scratch tree in which each wrong-way include is added alone and must be found, and the
# tree without them must pass.
self_test() {
  local scratch status=0 case_file case_text
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' RETURN
  mkdir -p "$scratch/src/host" "$scratch/src/pc" "$scratch/src/door" "$scratch/src/ibbs" "$scratch/src/wall" \
           "$scratch/tests/pc" "$scratch/tests/ibbs" "$scratch/tests/harness"
  printf '#include <cstdint>\n' >"$scratch/src/host/host.h"
  printf '#include "host/host.h"\n#include "pc/pc.h"\n' >"$scratch/src/pc/pc.h"
  printf '#include "pc/pc.h"\n#include "machine/machine.h"\n' >"$scratch/src/door/door.h"
  printf '#include "door/door.h"\n' >"$scratch/src/ibbs/node_list.h"
  printf '#include "door/door.h"\n#include "ibbs/node_list.h"\n' >"$scratch/src/wall/wall.h"
  printf '#include "harness/door_test.h"\n#include "ibbs/node_list.h"\n' >"$scratch/tests/ibbs/node_list_test.cpp"
  printf '#include "wall/wall.h"\n' >"$scratch/src/main.cpp"
  printf '#include "harness/temp_folder.h"\n#include "pc/pc.h"\n' >"$scratch/tests/pc/pc_test.cpp"
  printf '#include "door/door.h"\n#include "harness/temp_folder.h"\n' >"$scratch/tests/harness/door_test.h"
  if ! check_tree "$scratch" >/dev/null; then
    echo "self-test: a tree of downward includes was refused"
    check_tree "$scratch" || true
    status=1
  fi
  local -a cases=(
    'src/pc/upward.cpp|#include "door/door.h"'
    'src/host/upward.h|#  include <pc/pc.h>'
    'src/host/line/upward.cpp|#include "pc/pc.h"'
    'src/door/upward.h|#include "wall/wall.h"'
    'src/door/ibbs_above.cpp|#include "ibbs/packet.h"'
    'src/posts/door_above.cpp|#include "door/door.h"'
    'src/pc/posts_above.h|#include "posts/post_record.h"'
    'src/ibbs/wall_above.cpp|#include "wall/post_file.h"'
    'src/wall/sysop_above.cpp|#include "sysop/check/check.h"'
    'tests/ibbs/session_fixture_test.cpp|#include "harness/session_test.h"'
    'tests/pc/upward_test.cpp|#include "harness/session.h"'
    'tests/pc/door_fixture_test.cpp|#include "harness/door_test.h"'
    'tests/harness/temp_folder.h|#include "pc/pc.h"'
    'src/tools/outside.cpp|#include "pc/pc.h"'
    'tests/e2e/helper.cpp|#include "pc/pc.h"'
  )
  for entry in "${cases[@]}"; do
    case_file=${entry%%|*}
    case_text=${entry#*|}
    mkdir -p "$(dirname "$scratch/$case_file")"
    printf '%s\n' "$case_text" >"$scratch/$case_file"
    if check_tree "$scratch" >/dev/null; then
      echo "self-test: not found: $case_file with $case_text"
      status=1
    fi
    rm "$scratch/$case_file"
  done
  [ "$status" -eq 0 ] && echo "self-test: every wrong-way include was found"
  return "$status"
}

if [ "${1:-}" = --self-test ]; then
  self_test
elif [ $# -eq 1 ]; then
  check_tree "$(cd "$1" && pwd)"
else
  echo "usage: check_includes.sh SOURCE-ROOT | --self-test" >&2
  exit 2
fi
