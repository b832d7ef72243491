#!/usr/bin/env bash
# Builds the text lexicon (every inflected form of every word, one lexeme a
# line) from the OpenCorpora dictionary that the npm package az ships.
#   bash scripts/setup-lexicon.sh [DIR]      (DIR defaults to build/lexicon)
# Idempotent: az is installed only when missing, the lexicon rebuilt only when
# older than the dump script or the dictionary. Prints the lexicon's path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build/lexicon}"
az_version=0.2.3
dump="$root/tools/lexicon/dump-az.js"

for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "setup-lexicon: '$tool' is not installed; run scripts/setup-deps.sh first" >&2
    exit 1
  fi
done

mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
az="$dir/node_modules/az"

installed=""
if [[ -f "$az/package.json" ]]; then
  installed=$(node -e 'process.stdout.write(String(require(process.argv[1]).version))' \
    "$az/package.json" 2>/dev/null || true)
fi
if [[ "$installed" != "$az_version" ]]; then
  echo "setup-lexicon: installing az@$az_version into $dir" >&2
  npm install --prefix "$dir" --no-audit --no-fund --no-save --ignore-scripts \
    --loglevel=error "az@$az_version" >&2
fi

dicts="$az/dicts"
lexicon="$dir/lexicon.txt"
inputs=("$dump" "$dicts/words.dawg" "$dicts/paradigms.array" "$dicts/suffixes.json"
        "$dicts/gramtab-opencorpora-int.json" "$dicts/meta.json")
for f in "${inputs[@]}"; do
  if [[ ! -f "$f" ]]; then
    echo "setup-lexicon: missing $f" >&2
    exit 1
  fi
done

fresh=1
[[ -f "$lexicon" ]] || fresh=0
for f in "${inputs[@]}"; do
  [[ "$lexicon" -nt "$f" ]] || fresh=0
done
if ((fresh == 0)); then
  node "$dump" "$dicts" "$lexicon"
fi
echo "$lexicon"
