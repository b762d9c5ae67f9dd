#!/usr/bin/env bash
# Checks the Debian package from end to end, as a user would meet it: builds it with CPack,
# installs it with apt-get, checks the desktop entry, the metainfo and the manual pages of the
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

if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q 'install ok installed'; then
  dpkg -r tarnwick >/dev/null
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null
mapfile -t files < <(dpkg -L tarnwick)

work=$(mktemp -d /tmp/tarnwick-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# The installed copy as the desktop and the manual see it.
desktop-file-validate /usr/share/applications/org.tarnwick.Tarnwick.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.tarnwick.Tarnwick.metainfo.xml >/dev/null
for page in tarnwick tarnwick-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$(man -w "$page")" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page warns: $warnings"
done
[ -f /usr/share/icons/hicolor/64x64/apps/org.tarnwick.Tarnwick.png ] || fail "no icon in the hicolor theme"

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
