#!/usr/bin/env bash
# Installs what is missing, builds, runs every test under CTest, then builds
# the Debian package and checks it (scripts/package.sh: the contents list,
# the desktop entry, the programs' --version and lintian; about a minute).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup-deps.sh"
bash "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
bash "$root/scripts/package.sh"
