#!/usr/bin/env bash
# check-deb.sh DEB: the Debian package holds both programs, the man page, the
# desktop entry, the icon and the metadata, depends on what dpkg-shlibdeps
# found, and its velk-scan, run straight from the extracted package, gives
# the report lines of 1..100.
set -euo pipefail
deb="${1:?usage: check-deb.sh velk_<version>_amd64.deb}"
fail() { echo "check-deb: $*" >&2; exit 1; }

listing="$(dpkg-deb -c "$deb")"
for path in ./usr/bin/velk ./usr/bin/velk-scan ./usr/share/man/man1/velk-scan.1 \
            ./usr/share/applications/velk.desktop \
            ./usr/share/icons/hicolor/scalable/apps/velk.svg \
            ./usr/share/metainfo/org.velk.velk.metainfo.xml \
            ./usr/share/bash-completion/completions/velk-scan; do
  grep -q " $path\$" <<<"$listing" || fail "$deb lacks $path"
done
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks Qt 6 Widgets (shlibdeps): $depends"
grep -q 'libc6' <<<"$depends" || fail "Depends lacks libc6 (shlibdeps): $depends"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/velk-scan" --version
"$work/root/usr/bin/velk-scan" --from 1 --to 100 --dir "$work" >"$work/out"
expected='1 , 1 , 0 , . , 0 , . , 0
4 , 3 , 2 , 66.67 , 1 , 33.33 , 1
9 , 5 , 2 , 40. , 1 , 20. , 1
16 , 7 , 2 , 28.57 , 1 , 14.29 , 1
25 , 9 , 3 , 33.33 , 1 , 11.11 , 2
36 , 11 , 2 , 18.18 , 2 , 18.18 , 0
49 , 13 , 4 , 30.77 , 2 , 15.38 , 2
64 , 15 , 3 , 20. , 2 , 13.33 , 1
81 , 17 , 4 , 23.53 , 3 , 17.65 , 1
100 , 19 , 3 , 15.79 , 3 , 15.79 , 0'
[ "$(cat "$work/out")" = "$expected" ] || fail "the packaged velk-scan printed other lines: $(head -3 "$work/out")"
[ "$(tr -d '\r' <"$work/PSQP-1.txt")" = "$expected" ] || fail "the packaged velk-scan wrote another file"
echo "check-deb: $(basename "$deb") holds the programs, man page, desktop entry, icon and metadata; Depends: $depends; velk-scan 1..100 gives the ten lines"
