#!/usr/bin/env bash
# Installs the build into a DESTDIR and checks what lands there as a desktop and a
# packager see it: the tree itself, the validators of the desktop entry, the metainfo
# and the man pages, the rendered icons, the MIME types files of each format read get,
# and the installed program's command line.
# Usage: install_tree.sh BUILD_DIR CORPUS_DIR METAINFO_NAME COMMAND...
set -euo pipefail
build=$1 corpus=$2 metainfo=$3
shift 3
commands=("$@")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/soronea-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

# The tree: nothing missing, nothing stray.
expected=(
  usr/share/applications/soronea.desktop
  usr/share/doc/soronea/changelog.gz
  usr/share/doc/soronea/copyright
  usr/share/icons/hicolor/256x256/apps/soronea.png
  usr/share/icons/hicolor/48x48/apps/soronea.png
  usr/share/icons/hicolor/scalable/apps/soronea.svg
  "usr/share/metainfo/$metainfo"
  usr/share/mime/packages/soronea.xml
)
for c in "${commands[@]}"; do expected+=("usr/bin/$c" "usr/share/man/man1/$c.1.gz" "usr/share/man/ja/man1/$c.1.gz"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  fail "the install tree differs from the list above (< expected, > installed)"
echo "installed:"
(cd "$root" && find . -type f | sed 's|^\./|  |' | sort)

share=$root/usr/share
desktop-file-validate "$share/applications/soronea.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$share/metainfo/$metainfo" || fail "appstreamcli validate"
# The Japanese pages too, under the C locale as lintian reads them: a line groff cannot
# break is a warning here, though lintian lets it pass for a Japanese page.
for c in "${commands[@]}"; do
  for page in "man1/$c.1.gz" "ja/man1/$c.1.gz"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$share/man/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man page $page: $warnings"
  done
  # whatis and apropos find a Japanese page by its 名前 section, which lintian leaves
  # unchecked outside man1.
  LC_ALL=C.UTF-8 lexgrog "$share/man/ja/man1/$c.1.gz" >/dev/null || fail "ja/man1/$c.1 has no whatis entry"
done
for px in 48 256; do
  size=$(identify -format '%wx%h' "$share/icons/hicolor/${px}x${px}/apps/soronea.png")
  [ "$size" = "${px}x${px}" ] || fail "the ${px} px icon is $size"
done

entry=$share/applications/soronea.desktop
for line in 'Name=ソロネア' 'Name[en]=Soronea' 'Exec=soronea %F' 'Icon=soronea' 'Categories=Office;Spreadsheet;'; do
  grep -qxF "$line" "$entry" || fail "soronea.desktop lacks the line $line"
done
grep -q '^Comment=.' "$entry" || fail "soronea.desktop has no Comment"

# Each format read must be offered by a file manager: the type the shared MIME database
# (with the installed package of ours) gives a file of that format is in the entry.
mimetypes=";$(sed -n 's/^MimeType=//p' "$entry")"
cp -r /usr/share/mime "$scratch/mime"
cp "$share/mime/packages/soronea.xml" "$scratch/mime/packages/"
update-mime-database "$scratch/mime" 2>/dev/null
samples=("$scratch/plain.csv" "$scratch/tabs.tsv")
printf 'a,b\n1,2\n' >"${samples[0]}"
printf 'a\tb\n1\t2\n' >"${samples[1]}"
if [ -d "$corpus" ]; then
  for f in xlsx/*.xlsx xlsx/*.xlsm xlsx/*.xltx xls/*.xls xlsb/*.xlsb ods/*.ods ods/*.fods; do
    first=$(cd "$corpus" && compgen -G "$f" | head -1 || true)
    [ -n "$first" ] && samples+=("$corpus/$first")
  done
  # Every writer of XML Spreadsheet 2003 starts its files a little differently.
  for f in "$corpus"/xml2003/*.xml; do [ -f "$f" ] && samples+=("$f"); done
else
  echo "SKIP: no corpus at $corpus: the MIME types of the binary formats are not checked"
fi
typeOf() {
  XDG_DATA_HOME=$scratch/none XDG_DATA_DIRS=$scratch gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p'
}
for f in "${samples[@]}"; do
  type=$(typeOf "$f")
  echo "  $(basename "$f"): $type"
  [[ $mimetypes == *";$type;"* ]] || fail "$(basename "$f") is $type, which soronea.desktop does not list"
done
# Other XML is no workbook: Soronea must not be offered for every .xml file.
printf '<?xml version="1.0"?>\n<catalog xmlns="urn:example"/>\n' >"$scratch/other.xml"
[ "$(typeOf "$scratch/other.xml")" = application/xml ] || fail "other XML is $(typeOf "$scratch/other.xml")"

# The installed program: a version, and its help in Japanese.
bin=$root/usr/bin
[ "$("$bin/soronea" --version)" = "soronea $(sed -n 's/^soronea (\(.*\)).*/\1/p' <(gzip -dc "$root/usr/share/doc/soronea/changelog.gz"))" ] ||
  fail "soronea --version does not give the packaged version"
set +e
"$bin/soronea" --help >"$scratch/help" 2>&1
set -e
grep -q 'このヘルプを表示します。' "$scratch/help" && ! grep -q 'Displays' "$scratch/help" ||
  fail "soronea --help is not Japanese: $(cat "$scratch/help")"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install tree, validators, MIME types and command line: all good"
