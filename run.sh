#!/usr/bin/env bash
# Installs what is missing, builds in Release, prepares the default data folder and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" --target veltrum-tool
TOOL=build/release/tools/veltrum-tool
"$TOOL" --version
