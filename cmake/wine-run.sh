#!/usr/bin/env bash
# Runs a Windows executable under Wine for CTest and test discovery. One wineserver is kept
# up for the prefix, so each test process (and each child it starts) does not pay Wine's
# start-up; the first start creates the prefix, which takes seconds.
set -euo pipefail
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/testrun-wine-$(id -u)}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Tests start in parallel: one of them creates the prefix and starts the server. Nothing
# started under the lock may inherit its descriptor: a server holding it would keep every
# later run waiting for as long as the server lives.
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 9>&- || true
  fi
  # -p keeps the server up after the last process ends.
  if ! pgrep -u "$(id -u)" -f "wineserver.* -p" >/dev/null 2>&1; then
    (wineserver -p >/dev/null 2>&1 9>&- &)
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
