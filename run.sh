#!/usr/bin/env bash
# Installs what is missing, builds in Release, prepares the default data folder, then runs the workstation
# veltrum on it (--gui, or no flag with a display) or the main job of the tools (--headless, or no display).
# The flags may stand before or after the folder.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)

usage() {
  cat <<'TEXT'
Использование: ./run.sh [--headless|--gui] [--json] [ПАПКА_ДАННЫХ]
  Устанавливает недостающие пакеты, собирает программу (Release), готовит папку данных
  (по умолчанию DTA рядом со скриптом; относительный путь берётся от текущей папки) и
  базу правил по умолчанию, затем:
  --gui       запускает рабочую станцию veltrum (по умолчанию, если есть дисплей);
  --headless  выполняет основное задание без окон: каталог архива и анализ последнего
              исследования с заключением (по умолчанию без дисплея);
  --json      в основном задании выводит полный JSON каталога и анализа вместо краткой сводки;
  --help      эта справка.
TEXT
}

MODE=auto
JSON=
DATA=
for arg in "$@"; do
  case "$arg" in
    -h|--help) usage; exit 0 ;;
    --gui) MODE=gui ;;
    --headless) MODE=headless ;;
    --json) JSON=--json ;;
    -*) echo "Неизвестный параметр: $arg" >&2; usage >&2; exit 2 ;;
    *)
      if [ -n "$DATA" ]; then echo "Лишний аргумент: $arg (папка данных уже задана: $DATA)" >&2; usage >&2; exit 2; fi
      DATA=$arg ;;
  esac
done
DATA=${DATA:-$HERE/DTA}
if [ "$MODE" = auto ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then MODE=gui; else MODE=headless; fi
fi

"$HERE/scripts/install-deps.sh"
. "$HERE/scripts/generator-env.sh"
# The build's progress goes to a log, shown only when the build fails.
LOG=$HERE/build/release-build.log
mkdir -p "$HERE/build"
echo "Сборка (журнал: $LOG)..."
if ! { cmake -S "$HERE" -B "$HERE/build/release" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$HERE/build/release" -j"$(nproc)" --target veltrum-tool veltrum default_rules; } >"$LOG" 2>&1; then
  cat "$LOG" >&2
  echo "Сборка не удалась (журнал: $LOG)" >&2
  exit 1
fi
TOOL=$HERE/build/release/tools/veltrum-tool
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
exec "$HERE/scripts/main-job.sh" "$TOOL" "$DATA" $JSON
