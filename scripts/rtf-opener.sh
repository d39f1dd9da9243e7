#!/usr/bin/env bash
# Makes LibreOffice Writer the program that opens RTF files (application/rtf and text/rtf) for the user
# running this, in the user's mimeapps.list where xdg-open looks first (the workstation opens a saved
# report through xdg-open). A default the user has already chosen for the type is left alone.
# It is a convenience of the install step: when it cannot be done (no xdg-mime, no Writer's desktop file
# under the data folders, no home folder, a list that cannot be written) it says so in one line and exits
# 0, so the step goes on; the workstation itself tells the user when no program opens a saved report.
set -euo pipefail
DESKTOP=libreoffice-writer.desktop

not_set() {
  echo "$1: программа для файлов RTF не назначена" >&2
  exit 0
}

command -v xdg-mime >/dev/null 2>&1 || not_set "Нет xdg-mime (пакет xdg-utils)"
HOME_DIR=${HOME:-}
[ -n "$HOME_DIR" ] || [ -n "${XDG_CONFIG_HOME:-}" ] || not_set "Не задана домашняя папка (HOME)"
found=
IFS=: read -r -a dirs <<<"${XDG_DATA_HOME:-${HOME_DIR:+$HOME_DIR/.local/share}}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for dir in "${dirs[@]}"; do
  [ -n "$dir" ] && [ -f "$dir/applications/$DESKTOP" ] && found=1
done
[ -n "$found" ] || not_set "Нет $DESKTOP (пакет libreoffice-writer)"
LIST="${XDG_CONFIG_HOME:-$HOME_DIR/.config}/mimeapps.list"
for type in application/rtf text/rtf; do
  if ! grep -qs "^$type=" "$LIST"; then
    # xdg-mime may fail without saying so (a file in place of the folder): the list itself is the answer.
    xdg-mime default "$DESKTOP" "$type" >/dev/null 2>&1 || true
    grep -qs "^$type=$DESKTOP" "$LIST" || not_set "Не удалось записать $LIST"
  fi
done
