#!/usr/bin/env bash
# Checks a lexicon made by tools/lexicon/dump-az.js: its shape, and a few
# words whose lexemes the dump must keep whole or split apart.
#   bash tests/lexicon/check-lexicon.sh [LEXICON]   (default build/lexicon/lexicon.txt)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
lexicon="${1:-$root/build/lexicon/lexicon.txt}"
[[ -f "$lexicon" ]] || { echo "no lexicon at $lexicon (run scripts/setup-lexicon.sh)" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The lexeme whose lemma is $1.
lexeme() { grep -m1 -E "^$1( |\$)" "$lexicon" || true; }
has() { [[ " $1 " == *" $2 "* ]]; }

expect_has() { # lemma form...
  local line; line=$(lexeme "$1")
  [[ -n "$line" ]] || { fail "no lexeme $1"; return; }
  for form in "${@:2}"; do has "$line" "$form" || fail "$1 lacks $form"; done
}
expect_lacks() { # lemma form...
  local line; line=$(lexeme "$1")
  [[ -n "$line" ]] || { fail "no lexeme $1"; return; }
  for form in "${@:2}"; do ! has "$line" "$form" || fail "$1 holds $form"; done
}

expect_has ОГОНЬ ОГНЯ ОГНЁМ ОГНЕМ ОГНИ
expect_has СТОЛ СТОЛА СТОЛАМИ
expect_has ИДТИ ИДУ ШЁЛ ШЕЛ ШЛА ИДУЩИЙ ИДЯ
expect_has ХОРОШИЙ ХОРОШ ЛУЧШЕ
expect_lacks ИВАН ИВАНОВИЧ ИВАНОВНА
expect_has ИВАНОВИЧ ИВАНОВНА
expect_lacks ОДИН ПЕРВЫЙ
expect_has ПЕРВЫЙ ПЕРВОГО
expect_lacks ВОСЕМЬ ВОСЬМОЙ
expect_lacks ВЕК В
expect_lacks КАК К

# Upper case, single spaces, no repeated form in a lexeme, and every Ё form
# followed by its Е spelling (unless the paradigm already had it earlier).
# Listed, not a range: ranges of Cyrillic letters depend on the locale.
lower=$(printf '%s\n' а б в г д е ё ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я)
if grep -q -F "$lower" "$lexicon"; then fail "lower-case letters: $(grep -m1 -F "$lower" "$lexicon")"; fi
if grep -q -E '  |^ | $' "$lexicon"; then fail "stray spaces: $(grep -m1 -n -E '  |^ | $' "$lexicon")"; fi
bad=$(awk '{
    delete seen
    for (i = 1; i <= NF; i++) {
      if ($i in seen) { print NR ": repeats " $i; exit }
      seen[$i] = 1
    }
    for (i = 1; i <= NF; i++) {
      if (index($i, "Ё")) {
        e = $i; gsub(/Ё/, "Е", e)
        if (!(e in seen)) { print NR ": " $i " without " e; exit }
        if (i < NF && $(i + 1) != e) {
          for (j = 1; j < i; j++) if ($j == e) break
          if (j == i) { print NR ": " e " not right after " $i; exit }
        }
      }
    }
  }' "$lexicon")
[[ -z "$bad" ]] || fail "$bad"

lines=$(wc -l <"$lexicon")
((lines > 150000)) || fail "only $lines lexemes"

if ((failures)); then
  echo "$failures check(s) failed for $lexicon"
  exit 1
fi
echo "lexicon OK: $lexicon ($lines lexemes)"
