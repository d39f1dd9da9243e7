#!/usr/bin/env bash
# Installs what is missing, builds in Release, prepares the default data folder and runs the main job.
# Usage: ./run.sh [DATA_FOLDER]   (default: DTA beside this script; a relative folder is taken from the
# folder you run it in)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
"$HERE/scripts/install-deps.sh"
cmake -S "$HERE" -B "$HERE/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$HERE/build/release" -j"$(nproc)" --target veltrum-tool
exec "$HERE/scripts/main-job.sh" "$HERE/build/release/tools/veltrum-tool" "${1:-$HERE/DTA}"
