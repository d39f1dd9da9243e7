#!/usr/bin/env bash
# Installs what is missing, builds in Release, prepares the default data folder, then runs the workstation
# veltrum on it (--gui, or no flag with a display) or the main job of the tools (--headless, or no display).
# Usage: ./run.sh [--headless|--gui] [DATA_FOLDER]   (default: DTA beside this script)
set -euo pipefail
cd "$(dirname "$0")"
MODE=auto
case "${1:-}" in
  --gui) MODE=gui; shift ;;
  --headless) MODE=headless; shift ;;
esac
if [ "$MODE" = auto ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then MODE=gui; else MODE=headless; fi
fi
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" --target veltrum-tool veltrum
TOOL=build/release/tools/veltrum-tool
PROGRAM=build/release/app/veltrum
DATA=${1:-DTA}
LUDB=../shared/data/ludb

"$TOOL" --version
if [ ! -e "$DATA/dan.dta" ]; then
  echo "Готовлю архив: $DATA"
  "$TOOL" make-archive "$DATA" --size 1000
  # A few annotated real records, so there is something to look at.
  if [ -d "$LUDB" ]; then
    for n in 1 2 3 4 5; do
      age=$(sed -n 's/^#<age>: *\([0-9]*\).*/\1/p' "$LUDB/$n.hea")
      sex=$(sed -n 's/^#<sex>: *\([MF]\).*/\1/p' "$LUDB/$n.hea")
      args=(--name "Пациент $n")
      [ -n "$age" ] && args+=(--birth-year $(( $(date +%Y) - age )))
      [ -n "$sex" ] && args+=(--sex "$sex")
      "$TOOL" import-wfdb "$DATA" "$LUDB/$n.hea" "${args[@]}" >/dev/null
    done
  fi
fi

if [ "$MODE" = gui ]; then
  # The workstation in the foreground; its exit code is this script's.
  exec "$PROGRAM" "$(realpath "$DATA")"
fi

echo "Архив $DATA:"
"$TOOL" catalog "$DATA"
LAST=$("$TOOL" catalog "$DATA" | grep '"number"' | tail -n 1 | sed 's/.*"number":\([0-9]*\).*/\1/')
if [ -n "$LAST" ]; then
  echo "Анализ исследования $LAST:"
  "$TOOL" analyze "$DATA" "$LAST"
fi
