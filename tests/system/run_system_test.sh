#!/usr/bin/env bash
# Runs the system test (the command line given) under a virtual X server, as a clinic's desktop runs the
# program, when one can start here; else on Qt's offscreen platform.
set -u
SCREEN="-screen 0 1600x1000x24"
if command -v xvfb-run >/dev/null 2>&1 && xvfb-run -a -s "$SCREEN" true >/dev/null 2>&1; then
  export QT_QPA_PLATFORM=xcb
  exec xvfb-run -a -s "$SCREEN" "$@"
fi
echo "Нет X-сервера Xvfb: тест идёт на платформе offscreen" >&2
export QT_QPA_PLATFORM=offscreen
exec "$@"
