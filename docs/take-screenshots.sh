#!/usr/bin/env bash
# Takes the README's screenshots from the real program under xvfb-run: the main window after a
# scan of a generated test disc, and the About window. Needs the build (build/app), the test
# discs (build/testdiscs, made by ./test.sh) and xdotool (apt-get install xdotool).
#   docs/take-screenshots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
discs="$build/testdiscs"
[ -d "$discs/pal169" ] || tests/discs/make-test-discs.sh "$discs"
out="$(pwd)/docs"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

inner="$home/shoot.sh"
cat > "$inner" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
cd "$APP"
./tarnwick & pid=$!
sleep 4
win=$(xdotool search --name '^Tarnwick v1.15a$' | head -1)
geo=$(xdotool getwindowgeometry --shell "$win")
eval "$geo"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$OUT/main-window.png"
# the About button: 6840,5400 twips = 456,360 px; 975 x 375 twips = 65 x 25 px
xdotool mousemove $((X + 456 + 32)) $((Y + 360 + 12)) click 1
sleep 2
about=$(xdotool search --name '^About$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$about")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$OUT/about-window.png"
kill $pid
wait $pid 2>/dev/null || true
INNER
chmod +x "$inner"
HOME="$home" APP="$build/app" OUT="$out" TARNWICK_DRIVES="$discs/pal169" \
  xvfb-run -a -s "-screen 0 1024x768x24" "$inner"
echo "wrote $out/main-window.png and $out/about-window.png"
