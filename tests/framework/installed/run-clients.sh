#!/usr/bin/env bash
# Installs the printer library into a temporary prefix, builds a C99 and a
# C++ client against the installed headers alone with pedantic errors, and
# runs them on the simulated bus.
# Usage: run-clients.sh <build dir> <source dir> <C compiler> <C++ compiler> [sanitizers]
set -euo pipefail
build=$1 source=$2 cc=$3 cxx=$4 sanitize=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --component printer --prefix "$work/prefix" >/dev/null
flags=(-Wall -Wextra -Werror -pedantic-errors -I"$work/prefix/include")
[ -n "$sanitize" ] && flags+=(-fsanitize="$sanitize" -fno-omit-frame-pointer)
libs=(-L"$work/prefix/lib" -lKVXTavrelPrinter -Wl,-rpath,"$work/prefix/lib")
"$cc" -std=c99 "${flags[@]}" $(pkg-config --cflags glib-2.0 libplist-2.0) "$source/client.c" -o "$work/client" \
  "${libs[@]}" $(pkg-config --libs glib-2.0 libplist-2.0)
"$cxx" -std=c++17 "${flags[@]}" "$source/client.cpp" -o "$work/client++" "${libs[@]}"

# The clients find what the library installs, not the build tree's share folder.
unset TRV_SHARE_DIR
mkdir -p "$work/labels"
echo "unplug after 2000 bytes" > "$work/m2.txt"
TRV_SIMULATED_USB="M2@$work/m2.txt:$work/labels" "$work/client" "$work/labels"
TRV_SIMULATED_USB="M4" "$work/client++"
