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
# The morphological dictionary, compiled from OpenCorpora's lexicon; a
# second run reuses both the lexicon and the compiled files.
lexicon=$(bash "$root/scripts/setup-lexicon.sh" "$build/lexicon" | tail -n 1)
morph="$home/data/morph"
if [[ ! -f "$morph/common_aut.ru_ru.bin" || "$lexicon" -nt "$morph/common_aut.ru_ru.bin" ]]; then
  "$build/src/tools/velmar-cli" morph-build --lexicon "$lexicon" --out "$morph"
fi

"$build/src/tools/velmar-cli" --home "$home" info
