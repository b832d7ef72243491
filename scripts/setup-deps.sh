#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: when all of
# them are present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # The desktop program: widgets, the web view, printing; fonts with Cyrillic
  # and a software GL for the web view when there is no GPU; Xvfb for a
  # virtual display.
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  libgl1-mesa-dri fonts-dejavu-core fonts-liberation2 xvfb xauth
  # The Debian package (scripts/package.sh): the icon's PNGs from its SVG,
  # the dependencies of the binaries, and the checks of the desktop entry
  # and of the package.
  librsvg2-bin dpkg-dev desktop-file-utils lintian file
  # The encyclopedia connection: libcurl, and a MediaWiki with PHP that the
  # network tests start on loopback (tests/wiki/wiki.sh); curl waits for it.
  libcurl4-openssl-dev curl
  mediawiki php-cli php-sqlite3 php-intl php-mbstring php-xml
  # The editors' database: SQLite through Qt SQL.
  libqt6sql6-sqlite
  # scripts/bench-vs-ripgrep.sh times ripgrep beside the search.
  ripgrep
  # Collections open in LibreOffice Writer: the HTML is converted to .odt by
  # soffice --headless, and the tests run one real conversion.
  libreoffice-writer-nogui
  # The crash tests kill writers through strace's fault injection
  # (tests/support/crash_harness.h); the fuzz targets are built with clang
  # and its libFuzzer and sanitizer runtimes (scripts/fuzz.sh).
  strace clang libclang-rt-14-dev
)

# Node.js and npm build the lexicon (scripts/setup-lexicon.sh). A node that is
# already on PATH (e.g. from NodeSource, whose nodejs bundles npm) is kept:
# Debian's npm package would conflict with it.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
