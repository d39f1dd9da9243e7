#!/usr/bin/env bash
# Fuzzes every reader of outside bytes: builds the libFuzzer targets of fuzz/ in the sanitizer build
# (build/sanitize: clang under ASan and UBSan, float-cast-overflow included; scripts/sanitize-build.sh),
# writes their seed inputs with the system's own writers (the RTF reader's are the documents of
# fuzz/rtf/corpus), and runs the targets side by side for SECONDS each. The corpus grown by a run is kept
# in build/sanitize/corpus for the next one. An input that crashes, leaks, hangs or breaks a target's rule
# is left in fuzz/crashes/<target>/: keep it there, the replay tests of the ordinary and the sanitizer
# builds run it.
# Usage: scripts/fuzz.sh SECONDS [TARGET...]      Exit 1 when any target found something.
# FUZZ_JOBS=N runs at most N targets at a time (default: all at once), for a machine shared with others.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
  echo "Использование: scripts/fuzz.sh СЕКУНДЫ [ЦЕЛЬ...] (секунды - целое число больше 0)" >&2
  exit 2
fi
if [ -n "${FUZZ_JOBS:-}" ] && ! [[ $FUZZ_JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "FUZZ_JOBS - целое число больше 0" >&2
  exit 2
fi
SECONDS_EACH=$1
shift
./scripts/install-deps.sh
# The libFuzzer programs of the sanitizer build; at most 6 compile jobs, the machine may be shared.
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
SANITIZE_JOBS=${SANITIZE_JOBS:-$jobs} ./scripts/sanitize-build.sh fuzz_targets >/dev/null
BUILD=build/sanitize

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # The libFuzzer programs, not the replay tests beside them.
  for f in "$BUILD"/fuzz/fuzz_*; do
    name=$(basename "$f")
    [ -f "$f" ] && [ -x "$f" ] || continue
    [[ $name == fuzz_make_seeds || $name == *_replay ]] || targets+=("${name#fuzz_}")
  done
fi
rm -rf "$BUILD/seeds" "$BUILD/logs"
mkdir -p "$BUILD/logs"
"$BUILD/fuzz/fuzz_make_seeds" "$BUILD/seeds"
cp -r fuzz/rtf/corpus "$BUILD/seeds/rtf"

# The readers write their files in a scratch folder of this run: in memory where there is one, for speed.
# A target stopped by a fault leaves its files behind; the whole folder goes when the run ends.
scratch_root=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_root=/dev/shm
TMPDIR=$(mktemp -d "$scratch_root/veltrum-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
trap 'exit 1' INT TERM
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
at_once=${FUZZ_JOBS:-${#targets[@]}}

# One target; its exit status goes to logs/<target>.rc. An input that takes longer than 25 s is a hang:
# the readers take well under a second on any input, the margin is for a loaded machine.
fuzz_one() {
  local t=$1 rc=0
  "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="fuzz/crashes/$t/" "$BUILD/corpus/$t" "$BUILD/seeds/$t" >"$BUILD/logs/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$BUILD/logs/$t.rc"
}
running=0
for t in "${targets[@]}"; do
  mkdir -p "$BUILD/corpus/$t" "fuzz/crashes/$t"
  if [ "$running" -ge "$at_once" ]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait

failed=0
printf '%-14s %12s %8s %8s %8s %8s  %s\n' target runs cov ft corpus slowest result
for t in "${targets[@]}"; do
  result=ok
  [ "$(cat "$BUILD/logs/$t.rc")" = 0 ] || { result="НАЙДЕНА ОШИБКА: fuzz/crashes/$t, журнал $BUILD/logs/$t.log"; failed=1; }
  log="$BUILD/logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-14s %12s %8s %8s %8s %8s  %s\n' "$t" "${runs:--}" "${cov:--}" "${ft:--}" "${corp:--}" "${slowest:--}" "$result"
  rmdir "fuzz/crashes/$t" 2>/dev/null || true
done
exit $failed
