#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo home and starts the
# reader on it. Without a display it runs the program on the offscreen
# platform, saves a picture of the window and exits.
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

velmar="$build/src/ui/velmar"
# The web view's sandbox cannot run as root.
if [[ "$(id -u)" == 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  shot="$build/velmar-window.png"
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running velmar offscreen."
  # A screen of a usual size for the picture.
  screen="$build/offscreen-screen.json"
  echo '{ "screens": [ { "name": "offscreen", "x": 0, "y": 0, "width": 1400, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }' > "$screen"
  QT_QPA_PLATFORM="offscreen:configfile=$screen" QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}" \
    "$velmar" --home "$home" --open 1 --screenshot "$shot" --quit
  echo "The window with article 1 is in $shot"
else
  exec "$velmar" --home "$home"
fi
