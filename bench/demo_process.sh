#!/usr/bin/env bash
# The demonstration as a whole process against a minimal C program that
# makes the same stdio calls, linked statically as zeph-demo is:
# instructions under callgrind (repeatable) and peak resident memory.
# Usage: bench/demo_process.sh [build-dir]
set -euo pipefail
build=${1:-build/default}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -static "$here/demo_peer.c" -o "$work/demo_peer"
gcc -O2 "$here/peak_rss.c" -o "$work/peak_rss"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$1" > /dev/null 2> "$work/log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}

# The median of nine runs: the peak moves with address-space layout.
peak_kib() {
  for _ in 1 2 3 4 5 6 7 8 9; do
    "$work/peak_rss" "$1" > /dev/null 2> "$work/rss"
    tail -n 1 "$work/rss"
  done | sort -n | sed -n 5p
}

# A program's resident pages include what the kernel maps around each page
# it touches, and how much that is depends on how its file was written: the
# linker writes large sections in large pieces, which the page cache keeps
# as large blocks, each mapped whole. Both programs are measured as copies
# written a page at a time, so that neither gains or loses by its linker.
page_copy() {
  dd if="$1" of="$2" bs=4096 status=none
  chmod +x "$2"
}
page_copy "$build/bin/zeph-demo" "$work/zeph-demo"
page_copy "$work/demo_peer" "$work/demo_peer_copy"

zeph_ir=$(instructions "$work/zeph-demo")
peer_ir=$(instructions "$work/demo_peer_copy")
zeph_rss=$(peak_kib "$work/zeph-demo")
peer_rss=$(peak_kib "$work/demo_peer_copy")
printf '%-24s %12s %12s %8s\n' measure zeph-demo "C peer" ratio
printf '%-24s %12s %12s %8.2f\n' "instructions" "$zeph_ir" "$peer_ir" "$(echo "$zeph_ir / $peer_ir" | bc -l)"
printf '%-24s %12s %12s %8.2f\n' "peak resident KiB" "$zeph_rss" "$peer_rss" "$(echo "$zeph_rss / $peer_rss" | bc -l)"
