#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan) in
# build-fuzz/ and runs each for SECONDS (default 60), one after the other,
# starting from its seeds in tests/fuzz/<target>/; with --budget TOTAL each of
# the N targets gets floor(TOTAL / N) seconds. New inputs go to
# build-fuzz/corpus/<target>, a finding to build-fuzz/findings/. Prints each
# target's executions per second; exits non-zero on the first finding (add its
# input to the seeds once fixed). VELMAR_FUZZ_TARGETS (names separated by
# blanks) runs only those targets; VELMAR_FUZZ_JOBS sets the build's
# parallelism (default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMAR_FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=(fuzz_text_file fuzz_ini_file fuzz_book_cache fuzz_wiki_api fuzz_bookmark_xml fuzz_word_index fuzz_term_index
  fuzz_catalogue fuzz_morphology fuzz_history fuzz_link_files fuzz_side_data fuzz_prepared_text fuzz_wiki_pages
  fuzz_collection fuzz_bookmark_sets fuzz_xbel)
if [[ -n "${VELMAR_FUZZ_TARGETS:-}" ]]; then
  read -r -a targets <<<"$VELMAR_FUZZ_TARGETS"
fi
if [[ "${1:-}" == "--budget" ]]; then
  seconds=$(( ${2:?usage: fuzz.sh [SECONDS | --budget TOTAL]} / ${#targets[@]} ))
else
  seconds="${1:-60}"
fi
if (( seconds < 1 )); then
  echo "fuzz.sh: less than a second per target" >&2
  exit 2
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMAR_FUZZ=ON "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --parallel "${VELMAR_FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

mkdir -p "$build/findings"
# The sanitizers stop at the first report; leaks count as findings too.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  log="$build/$t.log"
  if ! "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$t-" "$build/corpus/$t" "$root/tests/fuzz/$t" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz.sh: $t found a problem; the input is in $build/findings/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$t: $runs runs in ${seconds} s, $((runs / seconds)) per second"
done
