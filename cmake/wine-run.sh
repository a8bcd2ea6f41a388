#!/bin/sh
# Runs a Windows program under wine for the build and the tests: quiet, in a
# prefix of the build's own (created once, under a lock, since tests start
# many programs at once), with a wine server that outlives each program for
# a minute so that the next one starts at once.
set -e
prefix=${ZEPH_WINEPREFIX:-${TMPDIR:-/tmp}/zeph-wine-$(id -u)}
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1'
fi
wineserver -p60 >/dev/null 2>&1 || true
exec wine "$@"
