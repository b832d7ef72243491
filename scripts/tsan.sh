#!/usr/bin/env bash
# Builds the task manager's tests with ThreadSanitizer in build-tsan/ (only
# that test program and the libraries it links) and runs them. Any report
# fails the run. VELMAR_TSAN_JOBS sets the build's parallelism (default: the
# number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMAR_TSAN_BUILD_DIR:-$root/build-tsan}"
targets=(task_manager_tests)

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMAR_TSAN=ON \
    "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --parallel "${VELMAR_TSAN_JOBS:-$(nproc)}" --target "${targets[@]}"

# Workers hand their results over under the manager's own lock, which the
# sanitizer sees; no Qt object crosses threads, so no suppressions are needed.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export QT_QPA_PLATFORM=offscreen
for t in "${targets[@]}"; do
  "$build/tests/sync/$t" --gtest_brief=1
  echo "tsan.sh: $t passed under ThreadSanitizer"
done
