#!/usr/bin/env bash
# Makes LibreOffice Writer the program that opens RTF files (application/rtf and text/rtf) for the user
# running this, in the user's mimeapps.list where xdg-open looks first (the workstation opens a saved
# report through xdg-open). A default the user has already chosen for the type is left alone.
set -euo pipefail
DESKTOP=libreoffice-writer.desktop
if ! command -v xdg-mime >/dev/null 2>&1; then
  echo "Нет xdg-mime (пакет xdg-utils): программа для файлов RTF не назначена" >&2
  exit 1
fi
found=
IFS=: read -r -a dirs <<<"${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for dir in "${dirs[@]}"; do
  [ -f "$dir/applications/$DESKTOP" ] && found=1
done
if [ -z "$found" ]; then
  echo "Нет $DESKTOP (пакет libreoffice-writer): программа для файлов RTF не назначена" >&2
  exit 1
fi
LIST="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"
for type in application/rtf text/rtf; do
  if ! grep -qs "^$type=" "$LIST"; then
    xdg-mime default "$DESKTOP" "$type"
  fi
done
