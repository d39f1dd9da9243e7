#!/usr/bin/env bash
# The main job of ./run.sh with a built veltrum-tool: makes an empty archive of 1000 examinations in the
# data folder when there is none, stores five annotated real ECGs in it, prints the catalogue and analyses
# the last examination: a short summary (one line per examination, the conclusion text), or with --json
# the tools' full JSON.
# Usage: scripts/main-job.sh TOOL DATA_FOLDER [--prepare-only] [--json]   (a relative folder is taken from
# the current folder; --prepare-only stops once the archive is there)
# The annotated records are the project's shared data, ../shared/data beside the project
# (VELTRUM_SHARED_DATA names another place); without them the archive stays empty.
set -euo pipefail
TOOL=$1
DATA=$2
shift 2
PREPARE_ONLY=
JSON=
for arg in "$@"; do
  case "$arg" in
    --prepare-only) PREPARE_ONLY=1 ;;
    --json) JSON=1 ;;
    *) echo "Неизвестный параметр: $arg" >&2; exit 2 ;;
  esac
done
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
[ -n "$PREPARE_ONLY" ] && exit 0

echo "Архив $DATA:"
CATALOG=$("$TOOL" catalog "$DATA")
LAST=$(printf '%s\n' "$CATALOG" | sed -n 's/.*"number":\([0-9]*\).*/\1/p' | tail -n 1)
if [ -n "$JSON" ]; then
  printf '%s\n' "$CATALOG"
else
  # One line per examination: number, input date, name, birth year, sex.
  printf '%s\n' "$CATALOG" | jq -r 'select(has("number")) |
    "  №\(.number)  \(.date)  \(.name)  \(if .birth_year > 0 then "\(.birth_year) г.р." else "" end)  \(if .sex == "F" then "Ж" else "М" end)"'
  printf '%s\n' "$CATALOG" | jq -r 'select(has("listed")) | "Всего исследований: \(.listed)"'
fi
if [ -z "$LAST" ]; then
  echo "В архиве нет исследований: анализировать нечего"
  exit 0
fi
echo "Анализ исследования $LAST:"
ANALYSIS=$("$TOOL" analyze "$DATA" "$LAST")
if [ -n "$JSON" ]; then
  printf '%s\n' "$ANALYSIS"
  exit 0
fi
# The conclusion as the report prints it, then the heart rate; the refusal lines of a refused analysis.
printf '%s\n' "$ANALYSIS" | jq -r '
  if .failed then "Анализ не выполнен:", (.refusal[] | "  " + .)
  else
    (if .heart_rate then "  ЧСС: \(.heart_rate) уд/мин" else empty end),
    "Заключение:",
    (if (.rule_base.rule_load_error // 0) != 0 then "  не составлено: база правил не загружена (папка US рядом с программой)" else empty end),
    ((.conclusion.main // [])[] | "  " + (.text | sub("^ +"; ""))),
    (if ((.conclusion.dynamics // []) | length) > 0 then "Динамика:", (.conclusion.dynamics[] | "  " + .text) else empty end),
    (if ((.conclusion.recommendations // []) | length) > 0 then "Рекомендации:", (.conclusion.recommendations[] | "  " + .text) else empty end)
  end'
echo "(полный результат в JSON: ./run.sh --json)"
