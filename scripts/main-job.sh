#!/usr/bin/env bash
# The main job of ./run.sh with a built veltrum-tool: makes an empty archive of 1000 examinations in the
# data folder when there is none, stores five annotated real ECGs in it, prints the catalogue and analyses
# the last examination.
# Usage: scripts/main-job.sh TOOL DATA_FOLDER [--prepare-only]   (a relative folder is taken from the current
# folder; --prepare-only stops once the archive is there)
# The annotated records are the project's shared data, ../shared/data beside the project
# (VELTRUM_SHARED_DATA names another place); without them the archive stays empty.
set -euo pipefail
TOOL=$1
DATA=$2
PREPARE_ONLY=${3:-}
PROJECT=$(cd "$(dirname "$0")/.." && pwd)
LUDB=${VELTRUM_SHARED_DATA:-$PROJECT/../shared/data}/ludb

"$TOOL" --version
if [ ! -e "$DATA/dan.dta" ]; then
  echo "Готовлю архив: $DATA"
  "$TOOL" make-archive "$DATA" --size 1000
  if [ -d "$LUDB" ]; then
    # A few annotated real records, so there is something to look at.
    for n in 1 2 3 4 5; do
      age=$(sed -n 's/^#<age>: *\([0-9]*\).*/\1/p' "$LUDB/$n.hea")
      sex=$(sed -n 's/^#<sex>: *\([MF]\).*/\1/p' "$LUDB/$n.hea")
      args=(--name "Пациент $n")
      [ -n "$age" ] && args+=(--birth-year $(( $(date +%Y) - age )))
      [ -n "$sex" ] && args+=(--sex "$sex")
      "$TOOL" import-wfdb "$DATA" "$LUDB/$n.hea" "${args[@]}" >/dev/null
    done
  else
    echo "Нет папки $LUDB с размеченными записями ЭКГ (общие данные проекта, ../shared рядом с проектом): архив оставлен пустым" >&2
  fi
fi
[ "$PREPARE_ONLY" = --prepare-only ] && exit 0

echo "Архив $DATA:"
CATALOG=$("$TOOL" catalog "$DATA")
printf '%s\n' "$CATALOG"
LAST=$(printf '%s\n' "$CATALOG" | sed -n 's/.*"number":\([0-9]*\).*/\1/p' | tail -n 1)
if [ -n "$LAST" ]; then
  echo "Анализ исследования $LAST:"
  "$TOOL" analyze "$DATA" "$LAST"
else
  echo "В архиве нет исследований: анализировать нечего"
fi
