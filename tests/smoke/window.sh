#!/usr/bin/env bash
# Starts the game in a real window, waits until it is up, asks it to stop with SIGTERM (as a desktop
# does on log-out) and expects a clean exit with code 0 within a few seconds.
# On a bare X server (no window manager), it also checks that the full-screen window really covers
# the screen (xwininfo) and that the first level fills it: its sky above, its ground entities along the
# bottom and the interface's heart near the top left, drawn above them (pixels read from an xwd screenshot),
# that holding the Right key (xdotool) walks the player to the right, that I inverts the level's colours, and
# that Ctrl+Shift+M shows the network overlay's panel and hides it again. Start-up leaves the network and
# sound libraries unloaded until they are needed.
# Usage: window.sh path/to/CopyofMOBRA
set -u
exe="$(realpath "${1:?usage: window.sh path/to/CopyofMOBRA}")"  # the program is started from its own folder

if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "FAIL: no display and no xvfb-run (package xvfb, installed by scripts/deps.sh)"
    exit 1
  fi
  MOBRA_SMOKE_SCREEN=1 exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$@"
fi

unset SDL_VIDEODRIVER  # a test environment may ask for the dummy driver; this test wants the real one
export SDL_AUDIODRIVER=dummy

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
source "$(dirname "$(realpath "$0")")/program.sh"
start_program

wait_for_line "window open" 20 || fail "the window did not open within 20 s"
# The first level has started: frames have run.
wait_for_line "[endTransition]" 20 || fail "the first level did not start within 20 s"
grep -qF "17 entity classes found" "$out" || fail "the game record did not list its 17 classes"
for class in Critter Hero Ground Cloud Player BigCrate Crate Coin Rock Hill Heart Door Exit "Cave Player" Ball Spark Fountain; do
  grep -qF "load complete:[EntityClass] $class " "$out" || fail "the class $class did not finish loading"
done
grep -qF "WORLD LOAD COMPLETE, load level..." "$out" || fail "the world did not finish loading its classes"
grep -qF "switching to new level:[Level 'Meadow' id:90211]" "$out" || fail "the world did not switch to Meadow"
grep -qF "found 60 sets of entity data" "$out" || fail "Meadow did not get its entity records"
grep -qF "+Use Tile Rendering" "$out" || fail "the level did not set up its tile renderer"
grep -qF "[LoadingScreen] showSplashImage" "$out" || fail "the loading screen did not show the splash"
grep -qF "[endTransition]" "$out" || fail "the cover over the first level did not start to fade"
grep -qF "+++ BUILD MERGED COLLISIONS +++" "$out" || fail "the first level did not merge its ground colliders"
grep -qE "merged collisions in [0-9]+ms" "$out" || fail "the merge of the ground colliders did not finish"
# A game that answers from its packaged files and has played no sound yet has not loaded the network and
# sound libraries (nor OpenSSL, which only the network library needs).
for library in libcurl libSDL2_mixer libcrypto; do
  grep -qF "/$library" "/proc/$pid/maps" && fail "start-up loaded $library, which the first level does not use"
done
for bad in "Error: body has no mass:" "ERROR - simulation exception occurred: " "[ERROR]"; do
  grep -qF "$bad" "$out" && fail "the program traced \"$bad\""
done
# The whole screen: 1280 × 720 as the server was started, unless the caller has a display of its own.
if [ -n "${MOBRA_SMOKE_SCREEN:-}" ] && command -v xwininfo >/dev/null && command -v xwd >/dev/null; then
  geometry="$(window_geometry)"
  [ "$geometry" = "1280x720+0+0" ] || fail "the full-screen window is ${geometry:-missing}, not 1280x720+0+0"

  # ARGB pixel value of (x, y) in an xwd picture of the root window (32 bits per pixel).
  pixel() {
    local file="$1" x="$2" y="$3" h
    read -ra h <<<"$(od -An -tu4 --endian=big -N100 -v "$file" | tr -s ' \n' ' ')"
    # header size, bits per pixel, bytes per line, colour map entries: fields 0, 11, 12, 19
    local offset=$((h[0] + h[19] * 12 + y * h[12] + x * h[11] / 8))
    od -An -tx1 -j "$offset" -N3 -v "$file" | awk '{ printf "%s%s%s", $3, $2, $1 }'
  }
  sky="87ceeb"     # the first level's background colour (game/: "Meadow", bg_color 8900331)
  ground="785532"  # the soil of the "Ground" entities along the level's bottom row
  heart="dc1e3c"   # the interface's "Heart" at cell (1, 0): its centre, (48, 16) in the view, is (120, 40) on screen
  shot="$(mktemp)"
  filled=0
  for _ in $(seq 1 100); do  # the level-switch cover fades out first
    xwd -root -silent -out "$shot" 2>/dev/null || break
    got=""
    for xy in "0 0" "1279 0" "0 719" "1279 719" "640 360" "120 40"; do got="$got $(pixel "$shot" $xy)"; done
    if [ "$got" = " $sky $sky $ground $ground $sky $heart" ]; then
      filled=1
      break
    fi
    sleep 0.1
  done
  [ "$filled" = 1 ] || fail "the level does not fill the screen: corners (top, bottom), centre and heart are$got"
  echo "full screen: window $geometry, the level's sky and ground fill the screen, the heart above them"

  # Holding Right moves the player right at the speed its graph sets: 3.5 velocity units of 27.3 level pixels a
  # second, 2.5 screen pixels each. Its shirt crosses the screen row 600; its left edge is the first shirt pixel of
  # the row.
  shirt="c8283c"
  player_x() {
    local file="$1" h
    read -ra h <<<"$(od -An -tu4 --endian=big -N100 -v "$file" | tr -s ' \n' ' ')"
    od -An -tx1 -v -w4 -j $((h[0] + h[19] * 12 + 600 * h[12])) -N $((1280 * 4)) "$file" |
      awk -v want="$shirt" '{ if ($3 $2 $1 == want) { print NR - 1; exit } }'
  }
  if command -v xdotool >/dev/null; then
    xwd -root -silent -out "$shot"
    x0="$(player_x "$shot")"
    [ -n "$x0" ] || fail "the player's shirt is not on screen row 600"
    xdotool keydown Right
    t0="$(date +%s.%N)"
    sleep 0.5
    xwd -root -silent -out "$shot"
    t1="$(date +%s.%N)"
    xa="$(player_x "$shot")"
    sleep 1.5
    xwd -root -silent -out "$shot"
    t2="$(date +%s.%N)"
    xb="$(player_x "$shot")"
    xdotool keyup Right
    [ -n "$xa" ] && [ -n "$xb" ] || fail "the player left screen row 600 while Right was held"
    # The speed between the two screenshots taken while the key was held, against 3.5 × 27.3 × 2.5 screen px/s; a
    # slow machine that draws fewer logic frames a second moves it slower (the headless test counts frames).
    speed="$(awk -v a="$xa" -v b="$xb" -v t1="$t1" -v t2="$t2" 'BEGIN { printf "%.1f", (b - a) / (t2 - t1) }')"
    awk -v v="$speed" 'BEGIN { exit !(v > 238.9 * 0.35 && v < 238.9 * 1.4) }' ||
      fail "holding Right moved the player from x $x0 to $xa then $xb: $speed screen px/s, not about 239"
    echo "Right held: the player moved from x $x0 to $xb, $speed screen px/s (3.5 × 27.3 level px/s)"

    # I switches on the player's colour-negative effect over the whole level: the sky turns into its inverse.
    # Held for a moment: only a key's last event before a logic frame counts, and a tap may end within one.
    inverse="783114"
    xdotool keydown i
    sleep 0.2
    xdotool keyup i
    got=""
    for _ in $(seq 1 50); do
      xwd -root -silent -out "$shot" 2>/dev/null || break
      got="$(pixel "$shot" 0 0)"
      [ "$got" = "$inverse" ] && break
      sleep 0.1
    done
    [ "$got" = "$inverse" ] || fail "after I the sky at (0, 0) is ${got:-unreadable}, not its inverse $inverse"
    echo "I pressed: the sky $sky turned into $inverse"

    # Ctrl+Shift+M shows the network overlay at the top left, unscaled: a black panel 200 × 104 with its seven
    # status lines ("<none>" each, in light text, 12 pixels apart from y 10), and hides it again. Without a
    # session nothing is sent.
    light_pixels() {  # light pixels (every channel above 0x80) in $3 rows (12) from y0, x 10 to 199
      local file="$1" y0="$2" rows="${3:-12}" h y n=0
      read -ra h <<<"$(od -An -tu4 --endian=big -N100 -v "$file" | tr -s ' \n' ' ')"
      for y in $(seq "$y0" $((y0 + rows - 1))); do
        n=$((n + $(od -An -tu1 -v -w4 -j $((h[0] + h[19] * 12 + y * h[12] + 10 * 4)) -N $((190 * 4)) "$file" |
          awk '$1 > 128 && $2 > 128 && $3 > 128 { n++ } END { print n + 0 }')))
      done
      echo "$n"
    }
    panel_corners() { for xy in "0 0" "199 0" "0 103" "199 103"; do printf ' %s' "$(pixel "$1" $xy)"; done; }
    xwd -root -silent -out "$shot"
    behind="$(panel_corners "$shot")"
    xdotool key ctrl+shift+m
    wait_for_line "net debug mode:true" 10 || fail "Ctrl+Shift+M did not switch the network overlay on"
    got=""
    for _ in $(seq 1 50); do
      xwd -root -silent -out "$shot" 2>/dev/null || break
      got="$(panel_corners "$shot")"
      [ "$got" = " 000000 000000 000000 000000" ] && break
      sleep 0.1
    done
    [ "$got" = " 000000 000000 000000 000000" ] || fail "the network overlay's corners are$got, not black"
    for xy in "200 95" "100 104"; do  # the sky beside and below it
      [ "$(pixel "$shot" $xy)" != 000000 ] || fail "the network overlay's panel reaches past 200 × 104 at ($xy)"
    done
    counts=""
    for i in 0 1 2 3 4 5 6; do
      n="$(light_pixels "$shot" $((10 + 12 * i)))"
      [ "$n" -ge 40 ] || fail "status line $((i + 1)) of the network overlay shows $n light pixels, no text"
      counts="$counts $n"
    done
    # Under the last line's glyphs (y 85 to 96), down to the panel's bottom, it is black.
    [ "$(light_pixels "$shot" 97 7)" = 0 ] || fail "the network overlay has light pixels below its seven lines"
    echo "Ctrl+Shift+M: a black 200 × 104 panel with seven lines of text (light pixels:$counts)"
    xdotool key ctrl+shift+m
    wait_for_line "net debug mode:false" 10 || fail "a second Ctrl+Shift+M did not switch the network overlay off"
    for _ in $(seq 1 50); do
      xwd -root -silent -out "$shot" 2>/dev/null || break
      got="$(panel_corners "$shot")"
      [ "$got" = "$behind" ] && break
      sleep 0.1
    done
    [ "$got" = "$behind" ] || fail "after the second Ctrl+Shift+M the panel's corners are$got, not$behind"
    [ "$(grep -cF "net debug mode:" "$out")" = 2 ] || fail "the overlay was toggled other than twice"
    grep -qE "rtcXirsys|cannot send mpc message" "$out" && fail "toggling the network overlay sent something"
    echo "Ctrl+Shift+M again: the panel is gone, the level shows through ($got)"
  fi
  rm -f "$shot"
fi
stop_program
echo "--- program output ---"
cat "$out"
echo "OK: window opened and closed cleanly"
