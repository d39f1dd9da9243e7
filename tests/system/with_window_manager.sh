#!/usr/bin/env bash
# Starts openbox on the X server of DISPLAY, waits until it manages the screen, runs the command line
# given and ends the window manager with it. Exits with the command's code.
set -u
log=$(mktemp -t openbox.XXXXXX)
wm=
trap 'rm -f "$log"; [ -n "$wm" ] && kill "$wm" 2>/dev/null' EXIT
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
# Waited for by the clock: on a machine loaded by other test programs a window manager can take many
# seconds to come up. One that ends before it manages the screen is started again, at most three times.
start=$SECONDS
for attempt in 1 2 3; do
  openbox --sm-disable >"$log" 2>&1 &
  wm=$!
  until managed || ! kill -0 "$wm" 2>/dev/null || [ $((SECONDS - start)) -ge 120 ]; do sleep 0.1; done
  managed && break
  echo "openbox не запустился (попытка $attempt, $((SECONDS - start)) с); его вывод:" >&2
  cat "$log" >&2
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  wm=
  [ $((SECONDS - start)) -ge 120 ] && break
done
[ -n "$wm" ] || exit 1
"$@"
code=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
wm=
exit $code
