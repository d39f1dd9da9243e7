#!/usr/bin/env bash
# Installs what is missing, builds in Release, prepares the default data folder, then runs the workstation
# veltrum on it (--gui, or no flag with a display) or the main job of the tools (--headless, or no display).
# Usage: ./run.sh [--headless|--gui] [DATA_FOLDER]   (default: DTA beside this script; a relative folder is
# taken from the folder you run it in)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
MODE=auto
case "${1:-}" in
  --gui) MODE=gui; shift ;;
  --headless) MODE=headless; shift ;;
esac
if [ "$MODE" = auto ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then MODE=gui; else MODE=headless; fi
fi
"$HERE/scripts/install-deps.sh"
cmake -S "$HERE" -B "$HERE/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$HERE/build/release" -j"$(nproc)" --target veltrum-tool veltrum default_rules
TOOL=$HERE/build/release/tools/veltrum-tool
DATA=${1:-$HERE/DTA}
# The default rule base goes into US beside the program run (a user's own US stays as it is).
RULES=$HERE/build/release/rules/default/US

if [ "$MODE" = gui ]; then
  # The data folder prepared as for the main job, then the workstation in the foreground; its exit code is
  # this script's.
  "$HERE/scripts/install-rules.sh" "$RULES" "$HERE/build/release/app/US"
  "$HERE/scripts/main-job.sh" "$TOOL" "$DATA" --prepare-only
  exec "$HERE/build/release/app/veltrum" "$(realpath "$DATA")"
fi
"$HERE/scripts/install-rules.sh" "$RULES" "$HERE/build/release/tools/US"
exec "$HERE/scripts/main-job.sh" "$TOOL" "$DATA"
