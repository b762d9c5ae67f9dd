#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package from end to end, as a user would meet it: builds it with CPack,
# checks it with lintian (an error fails; its warnings are shown), checks its programs are
# stripped, installs it with apt-get, checks the desktop entry, the metainfo and the manual pages of the
# installed copy, converts an ISO image of the sample disc to a bin/cue image with the installed
# tarnwick-cli as the unprivileged user `nobody`, then removes the package with dpkg -r and
# checks that none of its files is left. Needs root (apt-get, dpkg); never reaches the network
# when the package's dependencies are installed (scripts/install-deps.sh installs them).
# Usage: scripts/deb-check.sh            (CI runs it after the test suite)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
export TARNWICK_NO_POWEROFF=1

if [ "$(id -u)" -ne 0 ]; then
  echo "deb-check.sh: run it as root (it installs and removes the package)" >&2
  exit 1
fi
fail() { echo "deb-check.sh: FAILED: $*" >&2; exit 1; }

scripts/build.sh >/dev/null
rm -f build/tarnwick_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/tarnwick_*.deb)
echo "package: $deb"
dpkg-deb -f "$deb" Depends
dpkg-deb -f "$deb" Depends | grep -qw genisoimage || fail "genisoimage is not among the dependencies"

# Debian's own checker: errors fail, warnings and the rest are listed.
command -v lintian >/dev/null || scripts/install-deps.sh --test
lintian_status=0
lintian --tag-display-limit 0 --fail-on error "$deb" > "$root/build/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'running with root privileges is not recommended' "$root/build/lintian.txt" || true
[ $lintian_status -eq 0 ] || fail "lintian finds errors in the package (above)"

# The programs are stripped: no ELF file of the package keeps a symbol table or debugging data.
unpacked=$(mktemp -d /tmp/tarnwick-deb-unpacked-XXXXXX)
dpkg-deb -x "$deb" "$unpacked"
while IFS= read -r -d '' f; do
  head -c 4 "$f" | grep -q $'\x7fELF' || continue
  if readelf -S "$f" | grep -qE '\.(symtab|debug_info)'; then
    rm -rf "$unpacked"
    fail "not stripped: ${f#"$unpacked"}"
  fi
done < <(find "$unpacked" -type f -print0)
rm -rf "$unpacked"

if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q 'install ok installed'; then
  dpkg -r tarnwick >/dev/null
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null
mapfile -t files < <(dpkg -L tarnwick)

work=$(mktemp -d /tmp/tarnwick-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# The installed copy as the desktop and the manual see it.
desktop-file-validate /usr/share/applications/org.tarnwick.tarnwick.desktop
appstreamcli validate --no-net --pedantic /usr/share/metainfo/org.tarnwick.tarnwick.metainfo.xml >/dev/null
for page in tarnwick tarnwick-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$(man -w "$page")" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page warns: $warnings"
done
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256 512x512; do
  [ -f /usr/share/icons/hicolor/$size/apps/org.tarnwick.tarnwick.png ] || fail "no $size icon in the hicolor theme"
done
[ -f /usr/share/icons/hicolor/scalable/apps/org.tarnwick.tarnwick.svg ] || fail "no scalable icon"
[ -f /usr/share/doc/tarnwick/copyright ] || fail "no /usr/share/doc/tarnwick/copyright"
for page in tarnwick tarnwick-cli; do
  [ -f /usr/share/man/man1/$page.1.gz ] || fail "the manual page $page(1) is not installed compressed"
done
[ "$(tarnwick --version)" = "tarnwick $(dpkg-query -W -f='${Version}' tarnwick)" ] || fail "tarnwick --version"
tarnwick --help | grep -q '^Usage: tarnwick \[INPUT\]' || fail "tarnwick --help"

# An ISO image of the sample disc, converted by the installed program as `nobody`.
disc=$(scripts/sample-disc.sh build/sample-disc)
genisoimage -quiet -dvd-video -V TARNWICK_SAMPLE -o "$work/Sample.iso" "$disc"
chmod a+r "$work/Sample.iso"
mkdir -p "$work/home" "$work/out"
chown nobody "$work/home" "$work/out"
runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$work/home" TARNWICK_NO_POWEROFF=1 \
  tarnwick-cli convert --drive "$work/Sample.iso" --output image --folder "$work/out" --name Sample \
  > "$work/convert.log" 2>&1 || { cat "$work/convert.log"; fail "tarnwick-cli convert"; }
[ -s "$work/out/Sample.bin" ] && [ -s "$work/out/Sample.cue" ] || { ls -l "$work/out"; fail "no image"; }
vcd-info -B --no-banner --cue-file="$work/out/Sample.cue" >/dev/null 2>&1 || fail "vcd-info cannot read the image"
echo "converted $work/Sample.iso as nobody: $(stat -c %s "$work/out/Sample.bin") bytes of image"

dpkg -r tarnwick >/dev/null
left=()
for f in "${files[@]}"; do
  [ -f "$f" ] || [ -L "$f" ] || continue
  left+=("$f")
done
[ ${#left[@]} -eq 0 ] || fail "left after dpkg -r: ${left[*]}"
for link in /usr/bin/tarnwick /usr/bin/tarnwick-cli /usr/lib/tarnwick; do
  [ ! -e "$link" ] && [ ! -L "$link" ] || fail "left after dpkg -r: $link"
done
echo "deb-check.sh: installed, converted and removed cleanly"
