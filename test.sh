#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build,
# once with AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded
# tests (CTest label "tsan") once more with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp"

# Qt programs make a runtime folder in the temporary folder when the session
# has none; the tests' one goes with the run.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

status=0

# Line tables only: reports keep their files and lines, and the three builds
# take half the disk that they take with full debugging information.
debug_info=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

configure_and_build() {
  local dir=$1 target=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -Wno-dev "${debug_info[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target "$target"
}

run_tests() {
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j"$jobs" "$@") || status=1
}

echo "== normal build"
configure_and_build build/normal all -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests build/normal

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build build/asan all -DCMAKE_BUILD_TYPE=Debug -DTRV_SANITIZE=address,undefined
run_tests build/asan

echo "== ThreadSanitizer build (threaded code)"
configure_and_build build/tsan tsan_tests -DCMAKE_BUILD_TYPE=Debug -DTRV_SANITIZE=thread
run_tests build/tsan -L tsan

if [ "$status" -ne 0 ]; then
  echo "test.sh: FAILED"
else
  echo "test.sh: all tests passed"
fi
exit "$status"
