#!/usr/bin/env bash
# An import that hangs, in a real window: ffd-modeler runs under Xvfb with the
# stand-in importer, which hangs on hang.obj. While it hangs the window shows
# that it is reading (its picture changes after the load's Enter), Esc gives
# the import up and the session goes on (the next load shows what ffd-replay
# shows for that load alone), no importer is left running, and a request to
# close during an import gives it up and asks to quit.
#   window_import_test.sh FFD_MODELER FFD_REPLAY STAND_IN FIXTURE_RAW
# Exit 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, xwd or ImageMagick).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/window_support.sh"

fail() {
  echo "window import: $*" >&2
  exit 1
}

# Runs inside xvfb-run: DISPLAY is the virtual screen.
#   inside MODELER STAND_IN WORKDIR FIXTURE_NAME
inside() {
  local modeler=$1 standIn=$2 work=$3 fixture=$4
  cd "$work/window" || fail "no work folder"

  FFD_IMPORT_PROGRAM="$standIn" "$modeler" >modeler.out 2>modeler.err </dev/null &
  pid=$!
  trap 'kill -KILL "$pid" 2>/dev/null' EXIT
  find_window
  importers() { pgrep -P "$pid" | wc -l; }

  # The load of hang.obj: the picture with the name typed, and a second after its Enter.
  timeout 20 xdotool type --delay 20 -- "lhang.obj" || fail "xdotool type failed"
  sleep 0.3
  grab entered.png || fail "cannot grab the window"
  timeout 5 xdotool key Return || fail "xdotool key failed"
  sleep 1.2
  alive || fail "ffd-modeler ended during the import: $(head -c 300 modeler.err)"
  [ "$(importers)" -ge 1 ] || fail "no importer runs during the import"
  grab reading.png || fail "cannot grab the window"
  [ "$(compare -metric AE entered.png reading.png null: 2>&1)" != 0 ] ||
    fail "the window does not change while the import runs (no note that it is reading)"

  # Esc gives it up; the session goes on with the next load.
  timeout 5 xdotool key Escape || fail "xdotool key failed"
  sleep 0.5
  [ "$(importers)" = 0 ] || fail "an importer is still running after Esc"
  timeout 20 xdotool type --delay 20 -- "l$fixture" || fail "xdotool type failed"
  timeout 5 xdotool key Return || fail "xdotool key failed"
  local differ="?"
  for _ in $(seq 50); do
    grab shot.png && differ=$(compare -metric AE shot.png "$work/replay/load.png" null: 2>&1)
    [ "$differ" = 0 ] && break
    sleep 0.3
  done
  [ "$differ" = 0 ] || { cp shot.png "$work/failed-load.png"; fail "after Esc the load differs from ffd-replay's in $differ pixels"; }

  # A request to close during an import gives it up and asks; yes ends the program.
  timeout 20 xdotool type --delay 20 -- "lhang.obj" || fail "xdotool type failed"
  timeout 5 xdotool key Return || fail "xdotool key failed"
  sleep 0.5
  kill -TERM "$pid"
  sleep 0.5
  alive || fail "the program ended without asking"
  [ "$(importers)" = 0 ] || fail "an importer is still running after the close request"
  timeout 20 xdotool type --delay 20 -- "y" || fail "xdotool type failed"
  timeout 5 xdotool key Return || fail "xdotool key failed"
  await_end
  [ "$ended_status" = 0 ] ||
    fail "the program did not end with status 0 after the quit (${ended_status:-running})"
  echo "window import: passed"
}

if [ "${1:-}" = "--inside" ]; then
  shift
  inside "$@"
  exit $?
fi

[ $# -eq 4 ] || { echo "usage: $0 FFD_MODELER FFD_REPLAY STAND_IN FIXTURE_RAW" >&2; exit 2; }
require_tools "window import" xvfb-run xauth xdotool xwd convert compare pgrep timeout realpath

modeler=$(realpath "$1")
replay=$(realpath "$2")
standIn=$(realpath "$3")
fixture=$(realpath "$4")
name=$(basename "$fixture")

work=$(mktemp -d "${TMPDIR:-/tmp}/ffd-window-import.XXXXXX") || fail "cannot make a temporary folder"
mkdir -p "$work/window" "$work/replay"
cp "$fixture" "$work/window/$name"
cp "$fixture" "$work/replay/$name"
printf 'v 0 0 0\n' >"$work/window/hang.obj"
(
  cd "$work/replay" || exit 1
  printf 'l%s\n' "$name" >load.keys
  timeout 20 "$replay" --keys load.keys --png load.png >/dev/null
) || fail "ffd-replay failed on the load keys"

run_under_xvfb "window import" "$work" "$0" "$modeler" "$standIn" "$work" "$name"
