#!/usr/bin/env bash
# Search benchmark against ripgrep (not a test): for each query of
# `velmar-cli bench search`, the median time of the search through the term
# index and through the scan, beside the median time of ripgrep counting the
# same words and forms (`rg -c` with them as alternatives) over the same
# texts exported as UTF-8 files, one line per article.
#
#   scripts/bench-vs-ripgrep.sh --home DIR [--lexicon FILE] [--runs N]
#
# --home DIR      a home kept by `velmar-cli bench search --keep DIR` (the
#                 generated corpus with its dictionary); made there when the
#                 folder does not exist yet
# --lexicon FILE  default: build/lexicon/lexicon.txt
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"
cli="$build/src/tools/velmar-cli"
home=""
lexicon="$build/lexicon/lexicon.txt"
runs=5
while [[ $# -gt 0 ]]; do
  case "$1" in
    --home) home="$2"; shift 2 ;;
    --lexicon) lexicon="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "usage: $0 --home DIR [--lexicon FILE] [--runs N]" >&2; exit 2 ;;
  esac
done
[[ -n "$home" ]] || { echo "usage: $0 --home DIR [--lexicon FILE] [--runs N]" >&2; exit 2; }

bash "$root/scripts/setup-deps.sh"  # ripgrep among them

export_dir="$(mktemp -d)"
trap 'rm -rf "$export_dir"' EXIT
if [[ -d "$home/data" ]]; then home_arg=(--reuse "$home"); else home_arg=(--keep "$home"); fi
"$cli" bench search --lexicon "$lexicon" "${home_arg[@]}" --runs "$runs" --export-text "$export_dir" \
  | tee "$export_dir/bench.txt"

median_ms() {  # the median of the numbers on stdin, one per line
  sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m }'
}

echo
printf '%10s %10s %10s %9s  %s\n' "index ms" "scan ms" "rg ms" "rg/index" "query"
ratios=()
while IFS=$'\t' read -r file kind label; do
  line="$(grep -F " ${label}: " "$export_dir/bench.txt" | head -1 || true)"
  index_ms="$(awk '{ print $1 }' <<<"$line")"
  scan_ms="$(awk '{ print $3 }' <<<"$line")"
  flags=(-c --no-ignore --hidden)
  [[ "$kind" == "fixed" ]] && flags+=(-F)
  times=()
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s%N)
    rg "${flags[@]}" -f "$export_dir/$file" "$export_dir/text" >/dev/null || true
    end=$(date +%s%N)
    times+=("$(( (end - start) / 1000 ))")
  done
  rg_ms="$(printf '%s\n' "${times[@]}" | awk '{ print $1 / 1000 }' | median_ms)"
  ratio="$(awk -v a="$rg_ms" -v b="$index_ms" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')"
  ratios+=("$ratio")
  printf '%10s %10s %10s %8sx  %s\n' "$index_ms" "$scan_ms" "$rg_ms" "$ratio" "$label"
done <"$export_dir/queries.tsv"
echo "ripgrep / index: median $(printf '%s\n' "${ratios[@]}" | grep -v -- - | median_ms)x"
