#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed
# designer from there (offscreen, on a session bus of its own, with a fresh
# home): it must find its library, share folder and help document beside
# itself. Then makes the Debian package and checks its files and dependencies.
# Usage: install_test.sh <build dir> <bin dir> <lib dir> <share dir> <filter dir> <ppd dir>
set -euo pipefail
fail() { echo "install: $*" >&2; [ -f "$tmp/designer.err" ] && head -40 "$tmp/designer.err" >&2; exit 1; }

# Run on the private session bus: starts the installed designer and checks what it found.
if [ "${1:-}" = --designer ]; then
  prefix=$2 bindir=$3 tmp=$4 pid=
  trap '[ -z "$pid" ] || { kill "$pid"; wait "$pid"; } 2>/dev/null' EXIT
  # The installed designer alone: no build tree, no share override, no ldconfig.
  export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share \
         XDG_CACHE_HOME=$tmp/home/.cache XDG_RUNTIME_DIR=$tmp/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset TRV_SHARE_DIR LD_LIBRARY_PATH
  export QT_QPA_PLATFORM=offscreen TRV_SIMULATED_USB=M2 TRV_MODIFIER_KEYS=0x1100
  cd "$tmp"
  "$prefix/$bindir/TavrelDesigner" 2>"$tmp/designer.err" &
  pid=$!
  for i in $(seq 151); do
    [ "$i" -eq 151 ] && fail "the installed designer never came up"
    kill -0 "$pid" 2>/dev/null || { pid=; fail "the installed designer ended at start"; }
    # The text service comes once launching has finished (the name is taken at the very start).
    dbus-send --session --print-reply --dest=com.kovaro.TavrelDesigner /TavrelDesigner \
      org.freedesktop.DBus.Introspectable.Introspect 2>/dev/null | grep -q labelService && break
    sleep 0.1
  done
  # The printer library read its stock list, the designer its templates, both from the installed share folder.
  grep -q '^OSStatus KVXTRV_GetLabelTypes.* return=0$' "$tmp/designer.err" || fail "the printer library found no stock list"
  [ -f "$HOME/Documents/Tavrel Printer/Templates/Address/US.trvTemplate" ] || fail "the built-in templates were not installed for the user"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  exit 0
fi

build=$1 bindir=$2 libdir=$3 sharedir=$4 filterdir=$5 ppddir=$6
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in "$bindir/TavrelDesigner" "$bindir/ContactAgent" "$libdir/libKVXTavrelPrinter.so.1" \
         "$filterdir/rastertokvxtrv" "$ppddir/TRVM1.ppd" "$ppddir/TRVM5.ppd" \
         "$sharedir/TRV Documentation.pdf" "$sharedir/Labels.KVX" "$sharedir/Templates/Address/US.trvTemplate" \
         "$sharedir/Fonts/DejaVuSans.ttf" "$sharedir/Strings/TavrelDesigner_en.qm" "$sharedir/Images/ListFolder.png"; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
readelf -d "$prefix/$bindir/TavrelDesigner" | grep -q 'RUNPATH.*\[\$ORIGIN/' || fail "the designer has no run path relative to itself"
! readelf -d "$prefix/$bindir/TavrelDesigner" | grep -qF "$build" || fail "the installed designer still points into the build tree"
pdftotext "$prefix/$sharedir/TRV Documentation.pdf" - | grep -q 'Printing through CUPS' || fail "the help document does not hold the user guide"
dbus-run-session -- "$0" --designer "$prefix" "$bindir" "$tmp"

# The Debian package, made in a folder of its own.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$tmp/package" -maxdepth 1 -name '*.deb' | head -1)
[ -n "$deb" ] || fail "cpack made no package"
# Paths only: five columns before each, a link's target after " -> ".
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//; s/ -> .*$//' >"$tmp/files"
for f in "usr/$bindir/TavrelDesigner" "usr/$bindir/ContactAgent" "usr/$libdir/libKVXTavrelPrinter.so.1" \
         "usr/$filterdir/rastertokvxtrv" "usr/$ppddir/TRVM2.ppd" \
         "usr/$sharedir/TRV Documentation.pdf" "usr/$sharedir/Labels.KVX" "usr/$sharedir/Templates/Address/US.trvTemplate" \
         usr/share/applications/TavrelDesigner.desktop usr/share/mime/packages/tavrel-designer.xml \
         usr/lib/udev/rules.d/60-tavrel-printers.rules; do
  grep -qxF "./$f" "$tmp/files" || fail "the package lacks $f"
done
! grep -q -e trvtool -e trvmake -e _tests -e gtest "$tmp/files" || fail "the package holds build or test tools"
# The filter and PPDs where the print service looks once installed below /usr.
[ "/usr/$filterdir" = "$(cups-config --serverbin)/filter" ] || fail "the filter is not installed into the print service's filters"
[ "/usr/${ppddir%/tavrel}" = "$(cups-config --datadir)/model" ] || fail "the PPDs are not installed into the print service's drivers"
dpkg-deb -I "$deb" >"$tmp/info"
grep -q '^ Package: tavrel-printer$' "$tmp/info" || fail "the package is not named tavrel-printer"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6dbus6 libqt6multimedia6 libcups2 libzint libplist libusb-1.0-0 libc6 qt6-image-formats-plugins; do
  grep -q "$d" <<<"$depends" || fail "the package does not declare $d: $depends"
done
echo "install: the installed designer started; the package holds $(wc -l <"$tmp/files") entries"
