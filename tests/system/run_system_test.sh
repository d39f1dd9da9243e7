#!/usr/bin/env bash
# Runs the system test (the command line given) under a virtual X server, as a clinic's desktop runs the
# program, when one can start here; else on Qt's offscreen platform. With --wm first, a window manager
# (openbox) runs on that server too, so the windows are stacked, focused and decorated as on a desktop.
set -u
SCREEN="-screen 0 1600x1000x24"
WM=
if [ "${1:-}" = --wm ]; then
  WM=1
  shift
fi
if command -v xvfb-run >/dev/null 2>&1 && xvfb-run -a -s "$SCREEN" true >/dev/null 2>&1; then
  export QT_QPA_PLATFORM=xcb
  if [ -n "$WM" ]; then
    if ! command -v openbox >/dev/null 2>&1 || ! command -v xprop >/dev/null 2>&1; then
      echo "Нет оконного менеджера openbox (или xprop): тест не может идти с оконным менеджером" >&2
      exit 1
    fi
    exec xvfb-run -a -s "$SCREEN" "$(dirname "$0")/with_window_manager.sh" "$@"
  fi
  exec xvfb-run -a -s "$SCREEN" "$@"
fi
echo "Нет X-сервера Xvfb: тест идёт на платформе offscreen" >&2
export QT_QPA_PLATFORM=offscreen
exec "$@"
