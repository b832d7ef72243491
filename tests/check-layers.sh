#!/usr/bin/env bash
# Fails when a library under src/ includes a header of a library above it.
# The layers, lowest first (docs/architecture.md):
#   common, platform ← corpus ← settings ← search ← reading ← bookmarks
#   ← sync, editorial ← shell ← ui, tools
set -euo pipefail
src="${1:?usage: check-layers.sh SRC_DIR}"

declare -A allowed=(
  [common]="common"
  [platform]="common platform"
  [corpus]="common platform corpus"
  [settings]="common platform settings"
  [search]="common platform corpus settings search"
  [reading]="common platform corpus settings search reading"
  [bookmarks]="common platform corpus settings search reading bookmarks"
  [sync]="common platform corpus settings search reading bookmarks sync"
  [editorial]="common platform corpus settings search reading bookmarks editorial"
  [shell]="common platform corpus settings search reading bookmarks sync editorial shell"
  [ui]="common platform corpus settings search reading bookmarks sync editorial shell ui"
  [tools]="common platform corpus settings search reading bookmarks sync editorial shell tools"
)

bad=0
for dir in "$src"/*/; do
  lib=$(basename "$dir")
  if [[ -z "${allowed[$lib]+x}" ]]; then
    echo "src/$lib: a library with no place in the layers (add it to ${BASH_SOURCE[0]##*/})"
    bad=1
    continue
  fi
  while IFS=: read -r file line target; do
    [[ " ${allowed[$lib]} " == *" $target "* ]] && continue
    echo "${file#"$src"/}:$line: $lib includes $target, which is above it"
    bad=1
  done < <(grep -rnoE '^#include "[a-z_]+/' "$dir" --include='*.h' --include='*.cpp' \
             | sed -E 's/#include "([a-z_]+)\/$/\1/')
done
if ((bad)); then exit 1; fi
echo "include layers: every include points down"
