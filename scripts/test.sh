#!/usr/bin/env bash
# Installs what is missing, builds, builds the Debian package and checks it
# (scripts/package.sh: the contents list, the desktop entry, the programs'
# --version and lintian; about a minute), runs the fuzz targets for 270
# seconds shared out evenly (scripts/fuzz.sh --budget: its own clang build in
# build-fuzz/, then four and a half minutes of fuzzing with the targets'
# start-up; any finding fails), runs the task manager's tests under
# ThreadSanitizer (scripts/tsan.sh: its own build in build-tsan/; any report
# fails), then runs every test under CTest, whose summary line ends the output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup-deps.sh"
bash "$root/scripts/build.sh"
bash "$root/scripts/package.sh"
bash "$root/scripts/fuzz.sh" --budget 270
bash "$root/scripts/tsan.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
