#!/usr/bin/env bash
# Configures (once) and builds the project with Ninja into $TENDRIX_BUILD_DIR
# (default: build/ beside this script's folder). Extra arguments are targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TENDRIX_BUILD_DIR:-$root/build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths relative to the checkout, so that every clone of the project shares the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# A folder joins the build when it gets a CMakeLists.txt: configure again
# whenever the set of CMakeLists.txt files changes.
folders=$(cd "$root" && find src tests bench data -name CMakeLists.txt 2>/dev/null | sort | md5sum)
if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.tendrix-folders" 2>/dev/null)" != "$folders" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  echo "$folders" > "$build/.tendrix-folders"
fi
cmake --build "$build" -- "$@"
