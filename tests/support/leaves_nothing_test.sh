#!/usr/bin/env bash
# The programs of the tests leave nothing in the temporary folder: each runs
# here with a temporary folder of its own and no runtime folder, and the
# folder must be empty afterwards. The cases are the ones that left folders:
# settings written at exit into a removed folder, a file name that is no
# text, the runtime folder Qt makes when the session has none.
set -euo pipefail
bin=$1 source=$2
check=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$check" "$out"' EXIT
unset XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=offscreen
status=0
run() { # $1: what it is; the rest: the command
  local what=$1; shift
  TMPDIR=$check "$@" >"$out/log" 2>&1 || { echo "$what failed:"; cat "$out/log"; status=1; }
  if [ -n "$(ls -A "$check")" ]; then
    echo "$what left behind: $(ls -A "$check" | tr '\n' ' ')"
    rm -rf "${check:?}"/* "$check"/.[!.]* 2>/dev/null || true
    status=1
  fi
}
run "the application controller's tests" "$bin/shell_app_controller_tests" --gtest_filter='DocumentsTest.*:LaunchTest.*'
run "the folder browser's tests" "$bin/shell_browser_tests" --gtest_filter='DirectoryListItem.*'
run "the barcode item's tests" "$bin/document_barcode_item_tests" --gtest_filter='BarcodeItemTest.NewItem*'
# The build runs it: its runtime folder is the builder's.
mkdir -m 700 "$out/run"
run "the template maker" env XDG_RUNTIME_DIR="$out/run" "$bin/trvmaketemplates" "$source/resources/Labels.KVX" "$out/Templates"
exit $status
