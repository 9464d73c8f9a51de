#!/usr/bin/env bash
# A short session in a real window: ffd-modeler runs under Xvfb and xdotool
# types the keys (load a mesh, scale the grid, freeze, move a node, deform,
# save). The saved file must equal the one ffd-replay writes from the same
# keys, and the window, reduced to 640 x 480, must equal ffd-replay's PNG, also
# after a resize. No OpenGL driver may be loaded for it. Waiting must cost no
# processor time, and a close request must lead to the quit confirmation, as
# E does. Without a display the program must say so in one line.
#   window_session_test.sh FFD_MODELER FFD_REPLAY FIXTURE_RAW
# Exit 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, xwd or ImageMagick).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/window_support.sh"

# The keys of the session; a line end is Enter. The fixture is typed by name.
session_keys() {
  printf 'l%s\nWA\n1.5\nfN3\n3\n3\nTX\n.5\nFsout.raw\n' "$1"
}

# Undo of F and of the node edit, then both redone with the two redo keys:
# as the window's keys (xdotool) and as a key script.
undo_window_keys=(ctrl+z ctrl+z ctrl+shift+z)
redo_window_keys=(ctrl+y)
undo_script_keys='{Ctrl+Z}{Ctrl+Z}{Ctrl+Shift+Z}'
redo_script_keys='{Ctrl+Y}'

fail() {
  echo "window session: $*" >&2
  exit 1
}

# Runs inside xvfb-run: DISPLAY is the virtual screen.
#   inside MODELER WORKDIR FIXTURE_NAME
inside() {
  local modeler=$1 work=$2 fixture=$3
  cd "$work/window" || fail "no work folder"

  "$modeler" >modeler.out 2>modeler.err </dev/null &
  pid=$!
  trap 'kill -KILL "$pid" 2>/dev/null' EXIT
  find_window

  # The frame goes into the window's own surface: no OpenGL driver is loaded
  # (Mesa's took some 60 MB of the program's memory and a tenth of a second).
  local drivers
  drivers=$(grep -E '/(libGL[^/]*|libEGL[^/]*|[^/]*_dri)\.so' "/proc/$pid/maps" | awk '{print $6}' | sort -u)
  [ -z "$drivers" ] || fail "the window loaded an OpenGL driver: $(echo $drivers)"

  [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] ||
    fail "the window starts at ${WIDTH}x${HEIGHT}, not twice the frame (1280x960)"

  # Types a key text: each line end is Enter.
  send() {
    local text=$1 line
    while [ -n "$text" ]; do
      line=${text%%$'\n'*}
      [ -n "$line" ] && { timeout 20 xdotool type --delay 20 -- "$line" || fail "xdotool type failed"; }
      if [ "$line" != "$text" ]; then
        timeout 5 xdotool key Return || fail "xdotool key failed"
        text=${text#*$'\n'}
      else
        text=""
      fi
    done
  }

  # Waits up to 15 s for the window to show the picture of `expected`.
  await_picture() {
    local expected=$1 what=$2 differ="?"
    for _ in $(seq 50); do
      alive || fail "ffd-modeler ended before $what: $(head -c 300 modeler.err)"
      if grab shot.png; then
        differ=$(compare -metric AE shot.png "$expected" null: 2>&1)
        [ "$differ" = 0 ] && return 0
      fi
      sleep 0.3
    done
    cp shot.png "$work/failed-$what.png"
    fail "$what: the window differs from ffd-replay's picture in $differ pixels (see $work)"
  }

  send "$(session_keys "$fixture")"$'\n'
  await_picture "$work/replay/session.png" "session"
  cmp -s out.raw "$work/replay/out.raw" || fail "the saved out.raw differs from ffd-replay's"

  # Resized to less than twice the frame: the frame at 1x, centred on black.
  timeout 5 xdotool windowsize --sync "$wid" 1000 700 || fail "cannot resize the window"
  WIDTH=1000 HEIGHT=700
  await_picture "$work/replay/session.png" "resized"
  local border
  border=$(timeout 10 convert xwd:window.xwd -crop 180x700+0+0 +repage -format '%[max]' info:)
  [ "$border" = 0 ] || fail "the border left of the frame is not black"

  # Undo and redo: the window shows what ffd-replay shows after the same keys.
  timeout 5 xdotool key --delay 50 "${undo_window_keys[@]}" || fail "xdotool key failed"
  await_picture "$work/replay/undo.png" "undo"
  timeout 5 xdotool key --delay 50 "${redo_window_keys[@]}" || fail "xdotool key failed"
  await_picture "$work/replay/redo.png" "redo"

  # Waiting for a key costs (almost) no processor time: at most 5 ticks in 1 s.
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 1
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  [ $((after - before)) -le 5 ] || fail "waiting for a key took $((after - before)) ticks in 1 s"

  # A request to close (SIGTERM reaches SDL as a quit event) asks first, like E.
  kill -TERM "$pid"
  await_picture "$work/replay/quit.png" "close-request"
  send $'n\n'
  sleep 0.3
  alive || fail "the program ended although the quit was refused"
  send $'E'
  sleep 0.3
  send $'y\n'

  await_end
  [ -n "$ended_status" ] || fail "the program did not end within 10 s of the confirmed quit"
  [ "$ended_status" = 0 ] ||
    fail "the program ended with status $ended_status: $(head -c 300 modeler.err)"
  echo "window session: passed"
}

if [ "${1:-}" = "--inside" ]; then
  shift
  inside "$@"
  exit $?
fi

[ $# -eq 3 ] || { echo "usage: $0 FFD_MODELER FFD_REPLAY FIXTURE_RAW" >&2; exit 2; }
require_tools "window session" xvfb-run xauth xdotool xwd convert compare cmp timeout realpath

modeler=$(realpath "$1")
replay=$(realpath "$2")
fixture=$(realpath "$3")
name=$(basename "$fixture")

# Without a display: one line that names the problem and points to ffd-replay, status 1.
message=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout -s KILL 10 "$modeler" 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] || fail "without a display the program ended with status $status, not 1"
[ "$(printf '%s\n' "$message" | wc -l)" = 1 ] && [[ "$message" == *ffd-replay* ]] ||
  fail "without a display the message is not one line pointing to ffd-replay: $message"

work=$(mktemp -d "${TMPDIR:-/tmp}/ffd-window.XXXXXX") || fail "cannot make a temporary folder"
mkdir -p "$work/window" "$work/replay"
cp "$fixture" "$work/window/$name"
cp "$fixture" "$work/replay/$name"

# What the window must show: the same keys replayed, then the undo and redo
# keys, and then E.
(
  cd "$work/replay" || exit 1
  session_keys "$name" >session.keys
  { session_keys "$name"; printf '%s' "$undo_script_keys"; } >undo.keys
  { session_keys "$name"; printf '%s' "$undo_script_keys$redo_script_keys"; } >redo.keys
  { session_keys "$name"; printf '%sE' "$undo_script_keys$redo_script_keys"; } >quit.keys
  timeout 20 "$replay" --keys session.keys --png session.png >/dev/null &&
    mv out.raw out.raw.session &&
    timeout 20 "$replay" --keys undo.keys --png undo.png >/dev/null &&
    timeout 20 "$replay" --keys redo.keys --png redo.png >/dev/null &&
    timeout 20 "$replay" --keys quit.keys --png quit.png >/dev/null &&
    mv out.raw.session out.raw
) || fail "ffd-replay failed on the session keys"

run_under_xvfb "window session" "$work" "$0" "$modeler" "$work" "$name"
