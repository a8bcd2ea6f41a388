#!/usr/bin/env bash
# zeph-image's bulk modes against a C program doing the same job with
# snprintf("%12.5LE\n"): 10^6 lines of single-precision bit patterns, then
# 10^6 lines of decimals (read by strtof in the peer), each pair run
# alternately nine times; medians of the processor time (user + system),
# which a busy machine disturbs less than the wall clock.
# Usage: bench/tool_speed.sh [build-dir]
set -euo pipefail
build=${1:-build/default}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 "$here/tool_peer.c" -o "$work/tool_peer"
python3 -c 'import random
random.seed(1)
print("\n".join("0x%08X" % random.choice([random.getrandbits(32) & 0x7F7FFFFF | random.getrandbits(1) << 31])
                for _ in range(10**6)))' > "$work/bits"
# Decimals as measurements come: 1 to 9 significant digits, magnitudes from
# 1e-10 to 1e10, either sign.
python3 -c 'import random
random.seed(2)
print("\n".join("%.*g" % (random.randint(1, 9), random.uniform(-1, 1) * 10.0 ** random.randint(-10, 10))
                for _ in range(10**6)))' > "$work/decimal"

# The child's user + system time from the kernel's accounting, to the
# microsecond (time(1) prints only hundredths, a tenth of the result).
cat > "$work/seconds.py" <<'PY'
import resource, subprocess, sys
before = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(sys.argv[1], "rb") as cases:
    subprocess.run(sys.argv[2:], stdin=cases, stdout=subprocess.DEVNULL, check=True)
after = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.6f" % (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime))
PY
seconds() { python3 "$work/seconds.py" "$@"; }
median() { sort -n "$1" | sed -n 5p; }

for mode in bits decimal; do
  for _ in 1 2 3 4 5 6 7 8 9; do
    seconds "$work/$mode" "$build/bin/zeph-image" >> "$work/zeph-$mode"
    seconds "$work/$mode" "$work/tool_peer" "$mode" >> "$work/peer-$mode"
  done
  zeph=$(median "$work/zeph-$mode")
  peer=$(median "$work/peer-$mode")
  printf '%-8s zeph-image %.3f s, C peer %.3f s, zeph-image is %.2fx faster\n' "$mode" "$zeph" "$peer" \
    "$(echo "$peer / $zeph" | bc -l)"
done
