#!/usr/bin/env bash
# Each public header alone, as a program includes it: as an ordinary (not
# a system) header, under the strict warnings that consumers turn into
# errors. And a build without exceptions stops at the first include with
# the library's own message, not at run time.
set -euo pipefail
compiler=$1 source_include=$2 binary_include=$3
shift 3
flags=(-std=c++20 -fsyntax-only -x c++ -I"$source_include" -I"$binary_include" "$@"
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Werror)
headers=$( (cd "$source_include" && ls zeph/*.hpp) ; (cd "$binary_include" && ls zeph/*.hpp))
count=0
for header in $headers; do
  printf '#include <%s>\n' "$header" | "$compiler" "${flags[@]}" -
  count=$((count + 1))
done
# Every installed header is checked: the sources' and the generated ones.
test "$count" -ge 9
if printf '#include <zeph/zeph.hpp>\n' | "$compiler" "${flags[@]}" -fno-exceptions - 2> "${TMPDIR:-/tmp}/zeph-no-exceptions.$$"; then
  echo "a build without exceptions compiled" >&2
  exit 1
fi
grep -q "Zeph reports every failure by exception" "${TMPDIR:-/tmp}/zeph-no-exceptions.$$"
rm -f "${TMPDIR:-/tmp}/zeph-no-exceptions.$$"
echo "$count headers clean alone; a build without exceptions refused"
