#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo home and shows it.
# Until the desktop window exists this prints what `velmar-cli info` reports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"
home="${VELMAR_HOME:-$build/demo-home}"
cli="$build/src/tools/velmar-cli"
demo="$root/demo/corpus"

bash "$root/scripts/setup-deps.sh"
bash "$root/scripts/build.sh"

# The demo corpus is imported when the home has none yet or the prepared
# texts changed since; a second run reuses what is there.
mkdir -p "$home"
newest=$(find "$demo" -type f -printf '%T@\n' | sort -n | tail -n 1)
stamp="$home/.demo-corpus-stamp"
if [[ ! -f "$home/data/books.txt" || ! -f "$stamp" || "$(cat "$stamp")" != "$newest" ]]; then
  "$cli" --home "$home" import "$demo"
  echo "$newest" > "$stamp"
fi

# The morphological dictionary, compiled from OpenCorpora's lexicon; kept
# across imports and rebuilt only when the lexicon is newer.
lexicon=$(bash "$root/scripts/setup-lexicon.sh" "$build/lexicon" | tail -n 1)
morph="$home/data/morph"
if [[ ! -f "$morph/common_aut.ru_ru.bin" || "$lexicon" -nt "$morph/common_aut.ru_ru.bin" ]]; then
  "$cli" morph-build --lexicon "$lexicon" --out "$morph"
fi

"$cli" --home "$home" info
