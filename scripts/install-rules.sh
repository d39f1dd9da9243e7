#!/usr/bin/env bash
# Installs a compiled rule base SRC (the build's rules/default/US) as the rule-base folder DEST (the US
# beside a program). A DEST without rule files is filled; a DEST compiled from the same source (the first
# line of names.map, "source TAB path", names it) is an earlier default and is replaced; any other DEST is
# the user's own rule base and is left alone. Nothing is half-written: the copy goes to a temporary folder
# beside DEST first.
# Usage: scripts/install-rules.sh SRC DEST
set -euo pipefail
SRC=$1
DEST=$2

source_line() { head -n 1 "$1/names.map" 2>/dev/null | grep -a '^source'$'\t' || true; }

WANT=$(source_line "$SRC")
if [ ! -f "$SRC/us0.dta" ] || [ -z "$WANT" ]; then
  echo "Нет собранной базы правил в $SRC" >&2
  exit 1
fi
if [ -f "$DEST/us0.dta" ]; then
  if [ "$(source_line "$DEST")" != "$WANT" ]; then
    echo "Папка $DEST оставлена без изменений: в ней своя база правил"
    exit 0
  fi
  WHAT="обновлена"
else
  WHAT="установлена"
fi

PARENT=$(dirname "$DEST")
mkdir -p "$PARENT"
# Both temporary folders are made new by mktemp; the old base moves into the new one and the copy takes
# DEST's name with -T, so nothing moves into a folder or through a link that was there beforehand.
NEW=$(mktemp -d "$PARENT/.US.new.XXXXXX")
OLD=$(mktemp -d "$PARENT/.US.old.XXXXXX")
trap 'rm -rf "$NEW" "$OLD"' EXIT
cp -p "$SRC"/* "$NEW"/
chmod 755 "$NEW"
if [ -e "$DEST" ] || [ -L "$DEST" ]; then mv -T "$DEST" "$OLD/US"; fi
mv -T "$NEW" "$DEST"
echo "База правил по умолчанию $WHAT: $DEST"
