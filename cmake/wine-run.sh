#!/bin/sh
# Runs a Windows program under wine for the build and the tests: quiet, in a
# prefix of the user's own per architecture (win64, or win32 for a program
# whose PE header names the i386 machine), with a wine server that outlives
# each program by a minute so that the next one starts at once. A prefix
# counts as made only once wineboot has finished in it (the marker file);
# one without the marker, left by an interrupted creation, is removed and
# made again, under the lock, so that no run ever uses a half-made prefix.
# The server and wine's own service processes are started here, with no
# inherited descriptors (not even the lock): started by the program's wine,
# they would hold the caller's output pipe open for as long as they live.
set -e
arch=win64
if [ -f "$1" ]; then
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  if [ -n "$header" ] && [ "$(od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' ')" = 014c ]; then
    arch=win32
  fi
fi
prefix=${ZEPH_WINEPREFIX:-${TMPDIR:-/tmp}/zeph-wine-$(id -u)}-$arch
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
flock -o "$prefix.lock" sh -c '
  exec </dev/null >/dev/null 2>&1
  if [ ! -f "$WINEPREFIX/.zeph-made" ]; then
    wineserver -k
    rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX" && wineboot -i && wineserver -w &&
      touch "$WINEPREFIX/.zeph-made" || exit 1
  fi
  if wineserver -p60; then wine cmd /c exit; fi'
exec wine "$@"
