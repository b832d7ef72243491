#!/usr/bin/env bash
# A private MediaWiki 1.39 (Debian's package) on 127.0.0.1 for the network
# tests: SQLite, content language ru, uploads on, no login throttle.
#   wiki.sh start DIR   installs and seeds into DIR on first use, then serves it
#                       on a free port and writes its address to DIR/url
#   wiki.sh stop DIR    stops the server's whole process group
# Accounts: Admin / AdminPass-12345, Editor / EditorPass-12345 (both on the
# editors list /bureaucrats.txt), Stranger / StrangerPass-12345 (not on it).
# Needs mediawiki php-cli php-sqlite3 php-intl php-mbstring php-xml curl
# (scripts/setup-deps.sh installs them).
set -euo pipefail
MW=/usr/share/mediawiki
cmd=${1:-}; DIR=${2:-}
[[ -n "$cmd" && -n "$DIR" ]] || { echo "usage: $0 start DIR | stop DIR" >&2; exit 2; }
mkdir -p "$DIR"; DIR=$(cd "$DIR" && pwd); W=$DIR/w
export MW_INSTALL_PATH=$W   # $IP is this folder although the code files are symlinks into $MW

stop_server() {
  [[ -f "$DIR/server.pid" ]] || return 0
  local pid; pid=$(cat "$DIR/server.pid")
  # The group: php -S forks workers, and killing only the master orphans them.
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$pid" 2>/dev/null || true
  rm -f "$DIR/server.pid" "$DIR/url"
}

# One page of the import file; revisions are "timestamp user text" triples.
dump_page() {
  local title=$1 ns=$2; shift 2
  printf '  <page>\n    <title>%s</title>\n    <ns>%s</ns>\n' "$title" "$ns"
  while (($#)); do
    printf '    <revision>\n      <timestamp>%s</timestamp>\n' "$1"
    printf '      <contributor><username>%s</username></contributor>\n' "$2"
    printf '      <model>wikitext</model>\n      <format>text/x-wiki</format>\n'
    printf '      <text xml:space="preserve">%s</text>\n    </revision>\n' "$3"
    shift 3
  done
  printf '  </page>\n'
}

seed_dump() {
  printf '<mediawiki xmlns="http://www.mediawiki.org/xml/export-0.11/" version="0.11" xml:lang="ru">\n'
  # Newest revision by someone off the editors list, an older one by an editor.
  dump_page 'Проверка обновлений' 0 \
    2010-02-21T14:05:09Z Editor 'Первая версия' \
    2011-03-01T10:00:00Z Stranger 'Чужая правка'
  # Newest revision by an editor.
  dump_page 'Правка редактора' 0 \
    2010-01-01T00:00:00Z Stranger 'Чужая правка' \
    2012-05-06T07:08:09Z Editor 'Текст редактора'
  # Texts with characters that are easily un-escaped twice or encoded twice.
  dump_page 'A &amp; B' 0 2013-01-01T12:00:00Z Editor 'Текст с &amp;lt;b&amp;gt; и 50%'
  dump_page 'A=b' 0 2013-01-02T12:00:00Z Editor 'Равенство a=b &amp;amp; &quot;кавычки&quot;'
  dump_page 'Яблоко' 0 2013-01-03T12:00:00Z Editor 'Плод'
  dump_page 'Шаблон:Пример' 10 2013-01-04T12:00:00Z Admin 'Шаблон'
  for i in $(seq -w 1 56); do
    dump_page "Страница $i" 0 "2014-01-01T00:00:${i}Z" Editor "Текст $i"
  done
  printf '</mediawiki>\n'
}

install_wiki() {
  local port=$1
  rm -rf "$W" "$DIR/data"; mkdir -p "$W/images" "$W/cache" "$DIR/data"
  for f in "$MW"/*; do  # a folder of symlinks; configuration, images and cache stay private
    case ${f##*/} in LocalSettings.php|images|cache|config) continue;; esac
    ln -s "$f" "$W/${f##*/}"
  done
  php "$W/maintenance/install.php" --quiet --dbtype sqlite --dbpath "$DIR/data" --dbname wiki \
    --lang ru --server "http://127.0.0.1:$port" --scriptpath "" --confpath "$W" \
    --pass AdminPass-12345 "ТестВики" Admin >"$DIR/install.log" 2>&1
  cat >>"$W/LocalSettings.php" <<SETTINGS
\$wgEnableUploads = true;
\$wgHashedUploadDirectory = true;
\$wgFileExtensions = [ 'png', 'gif', 'jpg', 'jpeg' ];
\$wgCacheDirectory = "$W/cache";
\$wgPasswordAttemptThrottle = false;   # the tests log in, and fail to, many times
\$wgShowExceptionDetails = true;
\$wgUseImageMagick = false;
SETTINGS
  php "$W/maintenance/createAndPromote.php" Editor EditorPass-12345 >>"$DIR/install.log" 2>&1
  php "$W/maintenance/createAndPromote.php" Stranger StrangerPass-12345 >>"$DIR/install.log" 2>&1
  seed_dump >"$DIR/seed.xml"
  php "$W/maintenance/importDump.php" "$DIR/seed.xml" >>"$DIR/install.log" 2>&1
  touch "$DIR/installed"
}

# Three pictures (PNG, grey): a Latin name with a lower-case first letter, a
# Cyrillic name with blanks, and a large one of noise (about 2 MB). They stay
# in DIR/images-seed for the tests to compare with.
seed_images() {
  rm -rf "$DIR/images-seed"; mkdir -p "$DIR/images-seed"
  php -r '
    function png($w, $h, $noise) {
      $raw = "";
      for ($y = 0; $y < $h; $y++) $raw .= "\0" . ($noise ? random_bytes($w) : str_repeat(chr($y % 256), $w));
      $chunk = fn($t, $d) => pack("N", strlen($d)) . $t . $d . pack("N", crc32($t . $d));
      return "\x89PNG\r\n\x1a\n" . $chunk("IHDR", pack("NNCCCCC", $w, $h, 8, 0, 0, 0, 0))
           . $chunk("IDAT", gzcompress($raw)) . $chunk("IEND", "");
    }
    $d = $argv[1];
    file_put_contents("$d/scan_page_1.png", png(40, 30, false));
    file_put_contents("$d/Скан страницы 2.png", png(50, 20, false));
    file_put_contents("$d/Большой скан.png", png(1600, 1200, true));
  ' "$DIR/images-seed"
  php "$W/maintenance/importImages.php" --user=Admin --comment=seed "$DIR/images-seed" >>"$DIR/install.log" 2>&1
  touch "$DIR/images-seeded"
}

# Two bookmark sets uploaded as files (the wiki's list page /listxml.php
# names them and a third that was never uploaded); the originals stay in
# DIR/sets-seed.
seed_sets() {
  rm -rf "$DIR/sets-seed"; mkdir -p "$DIR/sets-seed"
  cat >"$DIR/sets-seed/Набор_стихов.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<zvsearch><item name="Стихи об огне" shlokaid="0" prior="1"><item name="Слово Огня, 1" shlokaid="1" prior="2"><thecite>Вначале был не свет</thecite></item></item></zvsearch>
XML
  cat >"$DIR/sets-seed/Letters-set.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<zvsearch><item name="Письма" shlokaid="0" prior="1"/></zvsearch>
XML
  php "$W/maintenance/importImages.php" --user=Admin --comment=seed --extensions=xml "$DIR/sets-seed" \
    >>"$DIR/install.log" 2>&1
  touch "$DIR/sets-seeded"
}

# Files written on every start, so that a changed script takes effect on an
# install that is reused.
write_served_files() {
  printf '1.90\r\nAdmin\r\nEditor\r\n' >"$W/bureaucrats.txt"
  # Answers the client tests need and a wiki does not give on request.
  cat >"$W/probe.php" <<'PHP'
<?php
if (isset($_GET['redirect'])) { header('Location: ' . $_GET['redirect'], true, 302); exit; }
if (isset($_GET['loop'])) { header('Location: ' . $_SERVER['REQUEST_URI'], true, 302); exit; }
if (isset($_GET['status'])) { http_response_code((int)$_GET['status']); echo 'status'; exit; }
if (isset($_GET['setcookie'])) { setcookie($_GET['setcookie'], $_GET['value'] ?? 'x', 0, '/'); echo 'set'; exit; }
header('Content-Type: text/plain; charset=utf-8');
echo 'uri=', $_SERVER['REQUEST_URI'], "\n";
echo 'cookie=', $_SERVER['HTTP_COOKIE'] ?? '', "\n";
foreach ($_POST as $k => $v) { echo 'post:', $k, '=', $v, "\n"; }
PHP
  # The list of bookmark sets: two uploaded, one never uploaded.
  cat >"$W/listxml.php" <<'PHP'
<?php
header('Content-Type: text/html; charset=utf-8');
$sets = [['Набор_стихов.xml', 'Стихи об огне & свете', 'Editor', '20261201120000'],
         ['Letters-set.xml', 'Письма', 'Admin', '20250101000000'],
         ['Missing-set.xml', 'Не загружен на сервер', 'Admin', '20240101000000']];
echo "<html><body>\n";
foreach ($sets as [$x, $d, $a, $t]) {
  echo "<!-- begin file --><!-- begin xmlname -->$x<!-- end xmlname --><!-- begin xmldesc -->$d<!-- end xmldesc -->",
       "<!-- begin xmlautor -->$a<!-- end xmlautor --><!-- begin xmldate -->$t<!-- end xmldate --><!-- end file -->\n";
}
echo "</body></html>\n";
PHP
  # A server that fails on purpose: "/fault.php/MODE" used as a server address
  # answers every query of the wiki's API in MODE's way (the editors list is
  # the real one). Its answer for the first title asked is a newer text by
  # an editor, so mode "ok" shows what the others must not do.
  cat >"$W/fault.php" <<'PHP'
<?php
$path = $_SERVER['PATH_INFO'] ?? '';
if (str_ends_with($path, '/bureaucrats.txt')) { header('Content-Type: text/plain'); readfile(__DIR__ . '/bureaucrats.txt'); exit; }
$mode = explode('/', trim($path, '/'))[0];
$title = htmlspecialchars(explode('|', $_GET['titles'] ?? '')[0]);
$xml = '<?xml version="1.0"?><api batchcomplete=""><query><pages><page _idx="1" pageid="1" ns="0" title="' . $title
     . '"><revisions><rev user="Editor" timestamp="2020-01-01T00:00:00Z"><slots><slot contentmodel="wikitext"'
     . ' contentformat="text/x-wiki" role="main" xml:space="preserve">Текст сбойного сервера &amp;lt;i&amp;gt;'
     . '</slot></slots></rev></revisions></page></pages></query></api>';
header('Content-Type: text/xml; charset=utf-8');
switch ($mode) {
case 'ok': echo $xml; break;
case '500': http_response_code(500); echo $xml; break;
case 'html': header('Content-Type: text/html; charset=utf-8'); echo '<!DOCTYPE html><html><body>Обслуживание</body></html>'; break;
case 'stopped': header('Content-Length: ' . strlen($xml)); echo substr($xml, 0, intdiv(strlen($xml), 2)); break;
case 'truncated': echo substr($xml, 0, strpos($xml, '</slot>')); break;
case 'unbalanced': echo str_replace('Текст', '{{LetterPostEdit|Текст', $xml); break;
case 'empty': echo preg_replace('/preserve">[^<]*</', 'preserve"><', $xml); break;
case 'error': echo '<?xml version="1.0"?><api><error code="toomanyvalues" info="Too many values"/></api>'; break;
default: http_response_code(404); echo 'no such mode';
}
PHP
}

case $cmd in
start)
  stop_server   # a server left over from an interrupted run
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    if curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/"; then continue; fi  # taken
    if [[ ! -f "$DIR/installed" ]]; then
      install_wiki "$port" || { cat "$DIR/install.log" >&2; exit 1; }
    else
      sed -i "s|^\$wgServer = .*|\$wgServer = \"http://127.0.0.1:$port\";|" "$W/LocalSettings.php"
    fi
    [[ -f "$DIR/images-seeded" ]] || seed_images || { cat "$DIR/install.log" >&2; exit 1; }
    [[ -f "$DIR/sets-seeded" ]] || seed_sets || { cat "$DIR/install.log" >&2; exit 1; }
    write_served_files
    # setsid: the server and its workers form a process group whose id is the server's pid.
    PHP_CLI_SERVER_WORKERS=4 setsid php -d opcache.enable_cli=1 -S "127.0.0.1:$port" -t "$W" \
      >"$DIR/server.log" 2>&1 </dev/null &
    pid=$!; echo "$pid" >"$DIR/server.pid"
    for _ in $(seq 150); do  # at most 15 s for a first answer
      kill -0 "$pid" 2>/dev/null || break
      if curl -fs -o /dev/null --max-time 5 "http://127.0.0.1:$port/api.php?action=query&meta=siteinfo&format=json"; then
        echo "http://127.0.0.1:$port" >"$DIR/url"
        echo "wiki at http://127.0.0.1:$port"
        exit 0
      fi
      sleep 0.1
    done
    stop_server   # the port was taken meanwhile, or the server hangs: try another
  done
  echo "the wiki did not come up" >&2; cat "$DIR/server.log" >&2 || true; exit 1 ;;
stop)
  stop_server ;;
*) echo "unknown command $cmd" >&2; exit 2 ;;
esac
