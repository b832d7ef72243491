#!/usr/bin/env bash
# Installs what is missing, builds, prepares the sample home and shows it.
# Until the desktop window exists this prints what `velmar-cli info` reports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"
home="${VELMAR_HOME:-$build/home}"

bash "$root/scripts/setup-deps.sh"
bash "$root/scripts/build.sh"

# The sample home is copied, never used in place: the program may upgrade or
# rewrite its files.
if [[ ! -d "$home/data" ]]; then
  mkdir -p "$home"
  cp -R "$root/tests/data/home/." "$home/"
fi
"$build/src/tools/velmar-cli" --home "$home" info
