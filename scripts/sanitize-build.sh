#!/usr/bin/env bash
# The sanitizer build build/sanitize: clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (float-cast-overflow included) at -O1 with line tables, every object instrumented for libFuzzer's
# coverage as well, so the same objects serve the tests (ctest --test-dir build/sanitize) and the
# libFuzzer programs of fuzz/ (scripts/fuzz.sh). Benchmarks are left out.
# Usage: scripts/sanitize-build.sh [TARGET...]      (no target: everything)
# SANITIZE_JOBS=N compiles N at a time (default: as many as there are cores).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
. scripts/generator-env.sh
cmake -S . -B build/sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRUM_SANITIZE=ON -DVELTRUM_FUZZ=ON -DVELTRUM_BUILD_BENCHMARKS=OFF "${VELTRUM_LAUNCHER[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build/sanitize -j"${SANITIZE_JOBS:-$(nproc)}" "${targets[@]}"
