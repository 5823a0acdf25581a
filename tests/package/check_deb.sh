#!/usr/bin/env bash
# Checks a built package without installing it: its file list, its control fields, lintian, and
# the unpacked tree (programs run from it, manual pages shown, metadata validated). With a
# reference tesmera-cli (the suite's own build), the packaged one, built with the hardening flags,
# must print the same bytes for the same analyses.
#   check_deb.sh DEB [REFERENCE_TESMERA_CLI]
set -euo pipefail
deb=$(realpath "${1:?usage: check_deb.sh DEB [REFERENCE_TESMERA_CLI]}")
reference=${2:+$(realpath "$2")}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
app_id=org.example.Tesmera

failures=0
fail() { echo "check_deb: FAIL: $*" >&2; failures=$((failures + 1)); }

echo "check_deb: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb -c "$deb"

# Every file a user relies on, where Debian's tools and the program look for it.
expected=(
  usr/bin/tesmera
  usr/bin/tesmera-cli
  usr/libexec/tesmera/pelmo
  usr/libexec/tesmera/sorvek
  usr/libexec/tesmera/tesmera-plot
  usr/share/tesmera/kanvo.txt
  usr/share/tesmera/kanvo_en.txt
  usr/share/tesmera/translations/tesmera_en.qm
  usr/share/tesmera/examples/body_measurements.csv
  usr/share/applications/$app_id.desktop
  usr/share/metainfo/$app_id.metainfo.xml
  usr/share/icons/hicolor/48x48/apps/tesmera.png
  usr/share/icons/hicolor/128x128/apps/tesmera.png
  usr/share/icons/hicolor/256x256/apps/tesmera.png
  usr/share/icons/hicolor/scalable/apps/tesmera.svg
  usr/share/man/man1/tesmera.1.gz
  usr/share/man/man1/tesmera-cli.1.gz
  usr/share/bash-completion/completions/tesmera-cli
  usr/share/doc/tesmera/copyright
  usr/share/doc/tesmera/changelog.Debian.gz
)
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's:^\./::')
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$listing" || fail "$path is not in the package"
done
while read -r mode owner _ _ _ path; do
  [ "$owner" = root/root ] || fail "$path belongs to $owner"
  case "$mode" in
    d*) [ "$mode" = drwxr-xr-x ] || fail "$path has mode $mode" ;;
  esac
done < <(dpkg-deb -c "$deb")

# The libraries' packages come from dpkg-shlibdeps; the font is named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
echo "check_deb: Depends: $depends"
for package in fonts-ipafont-gothic libqt6widgets6 libqt6charts6 libc6; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done

lintian --fail-on error,warning -I "$deb" || fail "lintian"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
cli=$tree/usr/bin/tesmera-cli
example=$tree/usr/share/tesmera/examples/body_measurements.csv

version=$("$cli" --version) || fail "tesmera-cli --version failed"
[ "$version" = "Tesmera 1.00" ] || fail "tesmera-cli --version printed '$version'"
# Its messages follow the locale: Japanese for C, English for another language.
unknown=$(LC_ALL= LC_MESSAGES= LANG=C "$cli" --frob 2>&1 >/dev/null | head -1) || true
[ "$unknown" = "tesmera-cli: 不明なオプションです: --frob" ] ||
  fail "tesmera-cli under LANG=C printed '$unknown'"
unknown=$(LC_ALL= LC_MESSAGES= LANG=en_US.UTF-8 "$cli" --frob 2>&1 >/dev/null | head -1) || true
[ "$unknown" = "tesmera-cli: Unknown option: --frob" ] ||
  fail "tesmera-cli under LANG=en_US.UTF-8 printed '$unknown'"
# The drawing helper is found beside the unpacked program, in ../libexec/tesmera.
"$cli" --plot biplot -o "$tree/biplot.svg" "$example" || fail "tesmera-cli --plot failed"
grep -q '<svg' "$tree/biplot.svg" 2>/dev/null || fail "tesmera-cli --plot wrote no SVG"

for page in tesmera tesmera-cli; do
  file=$tree/usr/share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l --warnings -E UTF-8 "$file" 2>&1 >/dev/null) ||
    fail "man -l $page.1.gz failed"
  [ -z "$warnings" ] || fail "man -l $page.1.gz warns: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l -E UTF-8 "$file" 2>/dev/null | grep -q '^NAME' ||
    fail "man -l $page.1.gz shows no NAME section"
done

appstreamcli validate --no-net "$tree/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "appstreamcli validate"
desktop-file-validate "$tree/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
for size in 48 128 256; do
  got=$(identify -format '%wx%h' "$tree/usr/share/icons/hicolor/${size}x${size}/apps/tesmera.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}px icon is $got"
done

if [ -n "$reference" ]; then
  # The same bits from the hardened build as from the suite's build.
  for data in "$source_dir"/tests/data/datasets/*.csv "$source_dir"/data/examples/*.csv; do
    case "$data" in *.r_eigen.csv) continue ;; esac
    for args in "--json" "--correlation --json" "--check" "--correlation --loadings"; do
      # shellcheck disable=SC2086
      if ! cmp -s <("$cli" $args "$data" 2>&1) <("$reference" $args "$data" 2>&1); then
        fail "tesmera-cli $args $(basename "$data") differs from $reference"
      fi
    done
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "check_deb: $failures check(s) failed" >&2
  exit 1
fi
echo "check_deb: all checks passed"
