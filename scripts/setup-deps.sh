#!/usr/bin/env bash
# Installs every Debian package Tendrix needs to build, run and test.
# Idempotent: packages already present are not touched.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-svg-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libgl1-mesa-dev
  # libraries
  zlib1g-dev libzip-dev libpugixml-dev libsodium-dev libssl-dev libwmf-dev
  libsqlite3-dev sqlite3 libexpat1-dev
  # ODBC: Qt's driver over unixODBC; the SQLite driver (test databases of the
  # cost and project-management programs) and mdbtools' driver for Access files
  unixodbc libqt6sql6-odbc libsqliteodbc odbc-mdbtools
  # the libraries on a database server: Qt's PostgreSQL driver, and the
  # server itself for the tests' private cluster
  libqt6sql6-psql postgresql
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # headless display, fonts, outside readers of our documents
  xvfb xauth fonts-noto-cjk poppler-utils python3-docx python3-openpyxl libreoffice-writer-nogui
  libreoffice-calc-nogui
  libreoffice-math-nogui
  python3-uno
  python3-msoffcrypto-tool
  python3-olefile
  python3-docxcompose
  # looking at the program headless: screenshots and scripted input
  x11-apps xdotool imagemagick openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
