#!/usr/bin/env bash
# Lists every function of the program's sources whose cognitive complexity (clang-tidy's
# readability-function-cognitive-complexity) is above a bound, and fails when there is one.
#
# usage: cognitive_complexity.sh BUILD-TREE SOURCE-ROOT BOUND [FILE ...]
#   BUILD-TREE   a configured build with compile_commands.json
#   FILE ...     the sources to measure, below SOURCE-ROOT (default: every .cpp of src/)
# Functions named in SOURCE-ROOT/tests/complexity/waiting.txt ("FILE FUNCTION" lines) are
# shown but do not fail; one of them no longer above the bound fails, so the list shrinks.
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: cognitive_complexity.sh BUILD-TREE SOURCE-ROOT BOUND [FILE ...]" >&2; exit 2; }
build=$1
root=$(cd "$2" && pwd)
bound=$3
shift 3
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "cognitive_complexity: clang-tidy not found" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "cognitive_complexity: no compile_commands.json in $build" >&2; exit 2; }

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(cd "$root" && find src -name '*.cpp' | sort)
fi
waiting_list=$root/tests/complexity/waiting.txt

# clang-tidy says a function's figure as a warning; a source it cannot compile is an error.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
(cd "$root" && "$tidy" -p "$build" --quiet \
   --checks='-*,readability-function-cognitive-complexity' \
   --config="{CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: $bound}, {key: readability-function-cognitive-complexity.DescribeBasicIncrements, value: false}]}" \
   "${files[@]}" >"$report" 2>/dev/null) || true
if grep -q ': error: ' "$report"; then
  grep ': error: ' "$report" >&2
  echo "cognitive_complexity: clang-tidy could not read every source" >&2
  exit 2
fi
found=$(sed -nE "s#^$root/([^:]+):[0-9]+:[0-9]+: warning: function '([^']+)' has cognitive complexity of ([0-9]+).*#\1 \2 \3#p" "$report" |
        sort -u)

failures=0
while read -r file function figure; do
  [ -n "$file" ] || continue
  if [ -f "$waiting_list" ] && grep -qxF "$file $function" "$waiting_list"; then
    echo "$file: $function $figure (waiting)"
  else
    echo "$file: $function $figure, above $bound"
    failures=$((failures + 1))
  fi
done <<<"$found"

if [ -f "$waiting_list" ]; then
  while read -r file function; do
    [ -n "$file" ] && [ "${file#\#}" = "$file" ] || continue
    if ! printf '%s\n' "${files[@]}" | grep -qxF "$file"; then continue; fi
    if ! grep -q "^$file $function " <<<"$found"; then
      echo "$file: $function is no longer above $bound; take it off $waiting_list"
      failures=$((failures + 1))
    fi
  done <"$waiting_list"
fi

if [ "$failures" -gt 0 ]; then
  echo "cognitive_complexity: $failures above $bound"
  exit 1
fi
echo "cognitive_complexity: no function above $bound"
