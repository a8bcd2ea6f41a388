#!/usr/bin/env bash
# Instructions per image under callgrind for each case of zeph-image-counts:
# the counts of runs of 2n and n images differ by n images' work alone.
# Usage: bench/callgrind_counts.sh [build-dir [n]]
set -euo pipefail
build=${1:-build/default}
n=${2:-20000}
program="$build/bin/zeph-image-counts"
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
