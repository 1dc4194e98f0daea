#!/usr/bin/env bash
# Runs a Windows executable under Wine for CTest and test discovery. One wineserver is kept
# up for the prefix, so each test process (and each child it starts) does not pay Wine's
# start-up; the first start creates the prefix, which takes seconds.
set -euo pipefail
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/testrun-wine-$(id -u)}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Tests start in parallel: one of them starts the server and creates the prefix while the
# others wait. The server comes first, started to completion (it returns once it serves, and
# at once when one already runs), so that no program races it to start a short-lived one.
# Nothing started under the lock may inherit its descriptor: a server holding it would keep
# every later run waiting for as long as the server lives.
mkdir -p "$WINEPREFIX"
(
  flock 9
  # -p keeps the server up after the last process ends.
  wineserver -p >/dev/null 2>&1 9>&- || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
# A listing only reads what the executable holds, so asking again is harmless. Under Wine a
# process now and then stays after its work is done, and test discovery must not fail the
# build for that: a listing that has not ended in time is asked for again.
case " $* " in
  *" --gtest_list_tests "* | *" --list "*)
    listing="$(mktemp)"
    trap 'rm -f "$listing"' EXIT
    for attempt in 1 2 3; do
      status=0
      timeout "${WINE_LISTING_SECONDS:-30}" wine "$@" >"$listing" || status=$?
      [ "$status" -eq 124 ] || break
      echo "wine-run: the listing of $1 did not end in time (attempt $attempt)" >&2
    done
    cat "$listing"
    exit "$status"
    ;;
esac
exec wine "$@"
