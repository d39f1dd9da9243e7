#!/usr/bin/env bash
# Starts openbox on the X server of DISPLAY, waits until it manages the screen, runs the command line
# given and ends the window manager with it. Exits with the command's code.
set -u
log=$(mktemp -t openbox.XXXXXX)
trap 'rm -f "$log"' EXIT
openbox --sm-disable >"$log" 2>&1 &
wm=$!
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
# Waited for by the clock: on a machine loaded by other test programs a window manager can take many
# seconds to come up. A window manager that ended is not waited for.
deadline=$((SECONDS + 120))
until managed; do
  if ! kill -0 "$wm" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "openbox не запустился за $((SECONDS + 120 - deadline)) с; его вывод:" >&2
    cat "$log" >&2
    kill "$wm" 2>/dev/null
    exit 1
  fi
  sleep 0.1
done
"$@"
code=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $code
