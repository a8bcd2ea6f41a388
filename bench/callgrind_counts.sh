#!/usr/bin/env bash
# Instructions per item under callgrind for each case of a counting program
# (zeph-image-counts, zeph-line-counts): the counts of runs of 2n and n
# items differ by n items' work alone.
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

cases=$("$program" 2>&1 | sed -n "s/^  //p" || true)
printf '%-30s %s\n' case instructions
for c in $cases; do
  one=$(collected "$c" "$n")
  two=$(collected "$c" $((2 * n)))
  printf '%-30s %s\n' "$c" "$(echo "scale=1; ($two - $one) / $n" | bc)"
done
