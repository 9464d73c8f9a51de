# What the window tests share (sourced by each): the tools they need, the run
# under Xvfb, ffd-modeler's window found and grabbed as 640 x 480, and the
# program's end. The sourcing script defines fail (the message, then exit 1)
# and, inside Xvfb, sets pid to the program's process id and works in the
# folder that keeps modeler.err.

# Exits 77 (skipped) when a tool is missing.
#   require_tools LABEL TOOL...
require_tools() {
  local label=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$label: skipped, $tool is missing (scripts/setup installs it)"
      exit 77
    fi
  done
}

# Runs `SCRIPT --inside ARG...` under Xvfb (a 1600 x 1200 screen, 90 s at the
# most) and ends with its status; the work folder is removed when it passed.
#   run_under_xvfb LABEL WORK SCRIPT ARG...
run_under_xvfb() {
  local label=$1 work=$2 script=$3 status
  shift 3
  timeout -k 5 90 xvfb-run -a -s "-screen 0 1600x1200x24" bash "$script" --inside "$@"
  status=$?
  if [ "$status" = 0 ]; then
    rm -rf "$work"
  else
    echo "$label: failed (status $status); files kept in $work" >&2
  fi
  exit "$status"
}

alive() { kill -0 "$pid" 2>/dev/null; }

# Sets wid to the window titled "VELM FFD Modeler" (within 10 s), focuses it
# and sets WIDTH and HEIGHT to its size.
find_window() {
  wid=""
  for _ in $(seq 100); do
    alive || fail "ffd-modeler ended at start: $(head -c 300 modeler.err)"
    wid=$(timeout 2 xdotool search --onlyvisible --name '^VELM FFD Modeler$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window titled \"VELM FFD Modeler\" within 10 s"
  timeout 5 xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
  sleep 0.3
  WIDTH="" HEIGHT=""
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$wid" | grep -E '^(WIDTH|HEIGHT)=')"
}

# The window as 640 x 480 in the PNG file FILE: the frame's area at its whole
# scale, one pixel a block (the xwd dump stays in window.xwd).
#   grab FILE
grab() {
  local scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
  local w=$((640 * scale)) h=$((480 * scale))
  local x=$(((WIDTH - w) / 2)) y=$(((HEIGHT - h) / 2))
  timeout 10 xwd -id "$wid" -silent >window.xwd &&
    timeout 10 convert xwd:window.xwd -crop "${w}x${h}+${x}+${y}" +repage -sample 640x480 \
      -alpha off "png24:$1"
}

# Waits up to 10 s for the program to end: ended_status is its exit status,
# or empty when it still runs.
await_end() {
  ended_status=""
  for _ in $(seq 100); do
    if ! alive; then
      wait "$pid"
      ended_status=$?
      return
    fi
    sleep 0.1
  done
}
