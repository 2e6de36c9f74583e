#!/usr/bin/env bash
# Builds and starts TavrelDesigner.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
cmake -S . -B build/normal -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/normal -j"$(nproc)"
if [ ! -x build/normal/bin/TavrelDesigner ]; then
  echo "run.sh: TavrelDesigner is not built yet; nothing to start." >&2
  exit 1
fi
exec build/normal/bin/TavrelDesigner "$@"
