#!/usr/bin/env bash
# Start-up benchmark of the desktop program (not a test): the median of five
# runs of process start -> first article shown, and of opening another
# article in the tab, as `velmar --timing` reports them.
#
#   scripts/bench-startup.sh [--home DIR] [--generated] [--runs N]
#
# --home DIR     a prepared home (default: the demo home, build/demo-home)
# --generated    also a home with the generated 30-million-character corpus
#                (velmar-cli gen + import, morphology from build/lexicon),
#                built once into build/bench-startup-home and reused
# Runs on the offscreen platform, in a scratch program folder whose data/ is a
# link to the home's: every start opens the same article, and the home's own
# settings, histories and bookmarks are never touched.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"
velmar="$build/src/ui/velmar"
cli="$build/src/tools/velmar-cli"
homes=()
generated=0
runs=5
while [[ $# -gt 0 ]]; do
  case "$1" in
    --home) homes+=("$2"); shift 2 ;;
    --generated) generated=1; shift ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "usage: $0 [--home DIR] [--generated] [--runs N]" >&2; exit 2 ;;
  esac
done
[[ ${#homes[@]} -eq 0 ]] && homes+=("${VELMAR_HOME:-$build/demo-home}")

if [[ $generated == 1 ]]; then
  gen_home="$build/bench-startup-home"
  lexicon="$build/lexicon/lexicon.txt"
  if [[ ! -f "$gen_home/data/books.txt" ]]; then
    src="$(mktemp -d)"
    lexarg=()
    [[ -f "$lexicon" ]] && lexarg=(--lexicon "$lexicon")
    "$cli" gen --chars 30000000 --seed 1 "${lexarg[@]}" "$src/prepared"
    mkdir -p "$gen_home"
    "$cli" --home "$gen_home" import "$src/prepared"
    rm -rf "$src"
    if [[ -f "$lexicon" ]]; then "$cli" morph-build --lexicon "$lexicon" --out "$gen_home/data/morph"; fi
  fi
  homes+=("$gen_home")
fi

if [[ "$(id -u)" == 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

for home in "${homes[@]}"; do
  # The second article of the first book: another article than the start-up one.
  other=$(awk 'NR == 2 { gsub("\r", ""); print; exit }' "$home/data/ids$(awk -F';' 'NR == 2 { print $1; exit }' "$home/data/books.txt").lst")
  starts=()
  opens=()
  for ((i = 0; i < runs; i++)); do
    scratch="$(mktemp -d)"
    ln -s "$(cd "$home/data" && pwd)" "$scratch/data"
    out=$("$velmar" --home "$scratch" --open "$other" --quit --timing 2>&1 >/dev/null)
    rm -rf "$scratch"
    starts+=("$(sed -n 's/^first article shown: \([0-9]*\) ms$/\1/p' <<<"$out")")
    opens+=("$(sed -n 's/^article [0-9]* opened in \([0-9]*\) ms$/\1/p' <<<"$out")")
  done
  echo "$home ($(du -sh "$home/data" | cut -f1) of data):"
  echo "  process start -> first article shown: median $(printf '%s\n' "${starts[@]}" | median) ms of $runs runs (${starts[*]})"
  echo "  opening article $other in the tab:     median $(printf '%s\n' "${opens[@]}" | median) ms of $runs runs (${opens[*]})"
done
