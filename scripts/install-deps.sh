#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are absent, generates the C library's
# Russian locale where it is missing, then makes the word processor the user's program for RTF files
# (scripts/rtf-opener.sh), where the user has none; where those two cannot be done it says so in one
# line and the step still succeeds.
# Works as root or through sudo, with no standard input.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"

PACKAGES=(
  cmake g++ make ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libsamplerate0-dev
  libyaml-cpp-dev libpugixml-dev
  qt6-base-dev fonts-liberation2 poppler-utils
  # Qt's own Russian: the standard dialogs, buttons and context menus of the Russian program.
  qt6-translations-l10n
  # The word processor with its windows: it opens the saved reports for the staff ("Да" after
  # "Сохранить"), and its headless mode converts documents for the tests. It replaces the build
  # without windows (libreoffice-writer-nogui), which cannot be installed beside it. Its Russian: the
  # workstation starts it with Russian messages, which it shows only when they are installed.
  libreoffice-writer libreoffice-l10n-ru xdg-utils
  # The C library's locales: ru_RU.UTF-8 is generated below for the word processor's Russian messages.
  locales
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

# The word processor is started with LC_MESSAGES=ru_RU.UTF-8: a locale the C library lacks would leave
# its characters in the C locale (titles and typed Cyrillic lost).
LOCALE_LINE="ru_RU.UTF-8 UTF-8"
locale_missing() { ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; }

need_locale=
locale_missing && need_locale=1
if [ ${#missing[@]} -eq 0 ] && [ -z "$need_locale" ]; then
  exec "$HERE/rtf-opener.sh"
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo -n)
elif [ ${#missing[@]} -eq 0 ]; then
  echo "Нет прав администратора: русская локаль $LOCALE_LINE не создана, текстовый редактор на английском" >&2
  exec "$HERE/rtf-opener.sh"
else
  echo "Нужны права администратора для установки пакетов: ${missing[*]}" >&2
  exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -q </dev/null
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

# Kept in /etc/locale.gen, so that a later locale-gen (an upgrade of locales) keeps it too.
if locale_missing; then
  "${SUDO[@]}" sh -c "grep -qx '$LOCALE_LINE' /etc/locale.gen || echo '$LOCALE_LINE' >> /etc/locale.gen; locale-gen" \
    </dev/null >/dev/null 2>&1 || true
  locale_missing && echo "Не удалось создать русскую локаль $LOCALE_LINE: текстовый редактор на английском" >&2
fi
exec "$HERE/rtf-opener.sh"
