#!/usr/bin/env bash
# Instructions per item under callgrind for each case of a counting program
# (zeph-image-counts, zeph-line-counts): the counts of runs of 2n and n
# items differ by n items' work alone, loop included; where the program
# has an empty_loop case, each count is also given net of it.
# Usage: bench/callgrind_counts.sh PROGRAM [build-dir [n]]
set -euo pipefail
build=${2:-build/default}
n=${3:-20000}
program="$build/bin/$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

collected() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$program" "$1" "$2" > /dev/null 2> "$work/log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}

per_item() {
  local one two
  one=$(collected "$1" "$n")
  two=$(collected "$1" $((2 * n)))
  echo "scale=1; ($two - $one) / $n" | bc
}

# A case named empty_loop, where the program has one, is its loop and call
# with no work: its count is printed first, and every other case's count
# net of it beside the gross one.
cases=$("$program" 2>&1 | sed -n "s/^  //p" || true)
if grep -qx empty_loop <<< "$cases"; then
  empty=$(per_item empty_loop)
  printf '%-30s %s\n' "empty_loop" "$empty"
  printf '%-30s %-13s %s\n' case instructions "net of empty_loop"
  for c in $cases; do
    [ "$c" = empty_loop ] && continue
    gross=$(per_item "$c")
    printf '%-30s %-13s %s\n' "$c" "$gross" "$(echo "scale=1; $gross - $empty" | bc)"
  done
else
  printf '%-30s %s\n' case instructions
  for c in $cases; do
    printf '%-30s %s\n' "$c" "$(per_item "$c")"
  done
fi
