#!/usr/bin/env bash
# Starts openbox on the X server of DISPLAY, waits until it manages the screen, runs the command line
# given and ends the window manager with it. Exits with the command's code.
set -u
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "openbox не запустился" >&2
  kill "$wm" 2>/dev/null
  exit 1
fi
"$@"
code=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $code
