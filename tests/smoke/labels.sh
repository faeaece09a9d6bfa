#!/usr/bin/env bash
# The heart's two labels ("COINS" and the coin count) as the real program draws them in a window: the suite's
# headless render of the started game writes each label's rectangle in the game view and how much of it the text
# inks, in what colour; then the program runs full screen on a 1280 × 720 virtual screen, and screenshots (xwd)
# are read until every label's rectangle, scaled to the screen, is inked about as much and in about the same
# colour. Coverage and mean colour, not bytes: scaling and filtering differ between the two.
# Usage: labels.sh path/to/CopyofMOBRA path/to/mobra_tests
set -u
exe="$(realpath "${1:?usage: labels.sh path/to/CopyofMOBRA path/to/mobra_tests}")"
tests="$(realpath "${2:?usage: labels.sh path/to/CopyofMOBRA path/to/mobra_tests}")"

if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "FAIL: no display and no xvfb-run (package xvfb, installed by scripts/deps.sh)"
    exit 1
  fi
  exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$@"
fi
for tool in xwd xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
reference="$work/reference.txt"
MOBRA_LABEL_REFERENCE="$reference" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$tests" --gtest_filter=SampleGameLabels.HeadlessRenderInksEachLabelsRectangle >"$work/reference.log" 2>&1 || {
  echo "FAIL: the headless render of the labels failed"
  tail -40 "$work/reference.log"
  exit 1
}
[ "$(wc -l <"$reference")" = 2 ] || { echo "FAIL: the headless render wrote no rectangles"; exit 1; }
echo "headless reference (label, view x y w h, coverage, mean r g b):"
cat "$reference"

unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
out="$work/program.log"
source "$(dirname "$(realpath "$0")")/program.sh"
start_program
wait_for_line "[endTransition]" 20 || fail "the first level did not start within 20 s"
geometry="$(window_geometry)"
[ "$geometry" = "1280x720+0+0" ] || fail "the full-screen window is ${geometry:-missing}, not 1280x720+0+0"

# Compares one screenshot with the reference; prints a line per label and exits 0 when both match.
compare() {
  python3 - "$1" "$reference" <<'PY'
import struct, sys
shot, reference = sys.argv[1], sys.argv[2]
data = open(shot, "rb").read()
header = struct.unpack(">25I", data[:100])
size, width, height, bpp, line = header[0], header[4], header[5], header[11], header[12]
pixels = size + header[19] * 12
scale = width / 512.0  # the game view (512 x 288) fills the screen
sky = (0x87, 0xCE, 0xEB)
ok = True
for entry in open(reference):
    name, *numbers = entry.split()
    x, y, w, h, coverage, r, g, b = map(float, numbers)
    x0, y0 = int(x * scale), int(y * scale)
    x1, y1 = int((x + w) * scale), int((y + h) * scale)
    inked, area, total = 0, 0, [0, 0, 0]
    for py in range(max(0, y0), min(height, y1)):
        row = pixels + py * line
        for px in range(max(0, x0), min(width, x1)):
            at = row + px * bpp // 8
            pb, pg, pr = data[at], data[at + 1], data[at + 2]
            area += 1
            if abs(pr - sky[0]) + abs(pg - sky[1]) + abs(pb - sky[2]) <= 60:
                continue
            inked += 1
            total[0] += pr; total[1] += pg; total[2] += pb
    got = inked / area if area else 0
    mean = [t / inked for t in total] if inked else [0, 0, 0]
    close = coverage > 0 and 0.5 * coverage <= got <= 2.0 * coverage
    alike = all(abs(m - want) <= 60 for m, want in zip(mean, (r, g, b)))
    print("%s: screen %d,%d-%d,%d coverage %.3f (headless %.3f), mean colour %d %d %d (headless %d %d %d)%s"
          % (name, x0, y0, x1, y1, got, coverage, mean[0], mean[1], mean[2], r, g, b,
             "" if close and alike else "  <- differs"))
    ok = ok and close and alike
sys.exit(0 if ok else 1)
PY
}

shot="$work/shot.xwd"
matched=0
for _ in $(seq 1 100); do  # the cover over the level fades out and the fonts load first
  xwd -root -silent -out "$shot" 2>/dev/null || break
  if compare "$shot" >"$work/compare.txt"; then
    matched=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
  sleep 0.1
done
cat "$work/compare.txt"
[ "$matched" = 1 ] || fail "the labels on screen do not match their headless render"

stop_program
echo "OK: both labels are drawn on screen as the headless render draws them"
