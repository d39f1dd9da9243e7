#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are absent, then makes the word
# processor the user's program for RTF files (scripts/rtf-opener.sh), where the user has none; where that
# cannot be done it says so in one line and the step still succeeds.
# Works as root or through sudo, with no standard input.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"

PACKAGES=(
  cmake g++ make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libsamplerate0-dev
  libyaml-cpp-dev libpugixml-dev
  qt6-base-dev fonts-liberation2 poppler-utils
  # Qt's own Russian: the standard dialogs, buttons and context menus of the Russian program.
  qt6-translations-l10n
  # The word processor with its windows: it opens the saved reports for the staff ("Да" after
  # "Сохранить"), and its headless mode converts documents for the tests. It replaces the build
  # without windows (libreoffice-writer-nogui), which cannot be installed beside it.
  libreoffice-writer xdg-utils
  clang libclang-rt-dev
  jq
  xvfb xauth openbox x11-utils
  # The X server's keyboard focus, asked by the workstation once another program has closed.
  libxcb1-dev
  # LLVM's linker: both builds link their programs with it, a few times faster than with the default one.
  lld
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exec "$HERE/rtf-opener.sh"
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo -n)
else
  echo "Нужны права администратора для установки пакетов: ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q </dev/null
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
"$HERE/rtf-opener.sh"
