#!/usr/bin/env bash
# Builds the Debian package build/velmar-reader_<version>_<arch>.deb and
# checks it.
#   scripts/package.sh [--no-lintian]
# The shipped corpus is made here by the project's own tools: the demo corpus
# imported with `velmar-cli import`, the dictionary compiled with
# `velmar-cli morph-build` from the lexicon of scripts/setup-lexicon.sh.
# Checks: the package's contents list holds every file the install needs,
# desktop-file-validate passes on the desktop entry, and lintian reports no
# error (--no-lintian or VELMAR_NO_LINTIAN=1 skips lintian, the slow part).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMAR_BUILD_DIR:-$root/build}"
lintian=1
[[ "${VELMAR_NO_LINTIAN:-0}" == 1 ]] && lintian=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --no-lintian) lintian=0; shift ;;
    *) echo "usage: $0 [--no-lintian]" >&2; exit 2 ;;
  esac
done

bash "$root/scripts/setup-deps.sh"
bash "$root/scripts/build.sh"
cli="$build/src/tools/velmar-cli"

# The shipped folder: data/ (corpus, index, help page, template, dictionary)
# and images/, made afresh so that nothing of a developer's home slips in.
shipped="$build/package/shipped"
rm -rf "$shipped"
mkdir -p "$shipped"
"$cli" --home "$shipped" import "$root/demo/corpus" >/dev/null
lexicon=$(bash "$root/scripts/setup-lexicon.sh" "$build/lexicon" | tail -n 1)
"$cli" --home "$shipped" morph-build --lexicon "$lexicon" --out "$shipped/data/morph" >/dev/null
# The corpus stamp: a digest of data/ without the dictionary (which the
# homes link, not copy). A package whose corpus changed replaces the copies
# in the readers' homes on their next start; one whose corpus did not leaves
# them as they are.
(cd "$shipped/data" && find . -path ./morph -prune -o -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) \
  | sha256sum | cut -d' ' -f1 > "$shipped/shipped-corpus.stamp"

cmake -S "$root" -B "$build" -DVELMAR_SHIPPED_DIR="$shipped" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
rm -rf "$build/package/_CPack_Packages"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
version=$(sed -n 's/^project(VelmarReader VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb="$build/velmar-reader_${version}_${arch}.deb"
mv "$build/package/velmar-reader_${version}_${arch}.deb" "$deb"

# The contents list: every file an installed reader needs.
listing=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|')
missing=0
for f in /usr/bin/velmar /usr/bin/velmar-cli \
         /usr/share/applications/velmar-reader.desktop \
         /usr/share/icons/hicolor/scalable/apps/velmar-reader.svg \
         /usr/share/icons/hicolor/48x48/apps/velmar-reader.png \
         /usr/share/icons/hicolor/128x128/apps/velmar-reader.png \
         /usr/share/man/man1/velmar.1.gz /usr/share/man/man1/velmar-cli.1.gz \
         /usr/share/doc/velmar-reader/copyright /usr/share/doc/velmar-reader/changelog.gz \
         /usr/share/velmar-reader/shipped-corpus.stamp \
         /usr/share/velmar-reader/data/groups.txt /usr/share/velmar-reader/data/books.txt \
         /usr/share/velmar-reader/data/artlist.txt /usr/share/velmar-reader/data/soder.tv \
         /usr/share/velmar-reader/data/aboutsrch.htm /usr/share/velmar-reader/data/shablon1.txt \
         /usr/share/velmar-reader/data/book_1.zvbook /usr/share/velmar-reader/data/idx/main.dat \
         /usr/share/velmar-reader/data/morph/gramtab.ru_ru.bin \
         /usr/share/velmar-reader/data/morph/common_aut.ru_ru.bin; do
  grep -qxF "$f" <<<"$listing" || { echo "package.sh: $f is not in the package" >&2; missing=1; }
done
if grep -E '\.a$|/include/|/lib/cmake/|_tests?$' <<<"$listing"; then
  echo "package.sh: the package holds development or test files (above)" >&2
  missing=1
fi
((missing == 0))

# The desktop entry as installed, and its icon name and command.
check="$build/package/check"
rm -rf "$check"
mkdir -p "$check"
dpkg-deb -x "$deb" "$check"
desktop="$check/usr/share/applications/velmar-reader.desktop"
desktop-file-validate "$desktop"
grep -qx 'Exec=velmar' "$desktop" && grep -qx 'Icon=velmar-reader' "$desktop" \
  && grep -qx 'Categories=Education;Office;' "$desktop" || { echo "package.sh: unexpected desktop entry" >&2; exit 1; }
for size in 48 128; do
  file "$check/usr/share/icons/hicolor/${size}x${size}/apps/velmar-reader.png" | grep -q "$size x $size" \
    || { echo "package.sh: the ${size}x${size} icon has another size" >&2; exit 1; }
done
# The packaged programs run and say the build's version.
for prog in velmar velmar-cli; do
  got=$("$check/usr/bin/$prog" --version)
  [[ "$got" == *" $version "* ]] || { echo "package.sh: $prog --version said '$got'" >&2; exit 1; }
done
rm -rf "$check"

if ((lintian)); then
  # Errors fail; warnings and notes are shown.
  lintian --fail-on error "$deb"
fi
echo "$deb"
