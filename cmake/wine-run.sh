#!/bin/sh
# Runs a Windows program under wine for the build and the tests: quiet, in a
# prefix of the user's own (created once), with a wine server that outlives
# each program by a minute so that the next one starts at once. The server
# and wine's own service processes are started here, under a lock and with
# no inherited descriptors (not even the lock): started by the program's
# wine, they would hold the caller's output pipe open for as long as they
# live.
set -e
prefix=${ZEPH_WINEPREFIX:-${TMPDIR:-/tmp}/zeph-wine-$(id -u)}
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
flock -o "$prefix.lock" sh -c '
  exec </dev/null >/dev/null 2>&1
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i
  if wineserver -p60; then wine cmd /c exit; fi'
exec wine "$@"
