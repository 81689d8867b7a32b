#!/usr/bin/env bash
# tovra itself in the real window: in setup mode (no configuration) and in offline mode (the
# embedded web client) the window opens at 1280 x 800, is titled "Tovra" and shows a page.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
probe=$(dirname "$bin")/tovra-window-probe # closes windows (--close)
echo "the app window ($bin)"
[[ -x $bin && -x $probe ]] || give_up "tovra and tovra-window-probe not found at $bin"

# A page is drawn when the screen holds more than the one colour of the background (text adds
# many) and it has settled: a second look a moment later shows the same (a loading spinner
# moves). Prints the colour count of the last screenshot into $work/colours.
shows_page() {
  local colours changed
  colours=$(screenshot "$1")
  echo "$colours" >"$work/colours"
  [[ ${colours:-0} -gt 20 ]] || return 1
  cp "$artifacts/$1.png" "$work/before.png"
  sleep 1
  screenshot "$1" >/dev/null
  changed=$(compare -metric AE "$work/before.png" "$artifacts/$1.png" null: 2>&1 | awk '{printf "%d", $1}')
  [[ $changed == 0 ]]
}

geometry() { xdotool getwindowgeometry "$(window_named Tovra)" 2>/dev/null | awk '/Geometry/{print $2}'; }
sized() { [[ $(geometry) == "$1" ]]; }

# run_mode NAME: starts tovra, checks the window, keeps a screenshot as $artifacts/NAME.png.
run_mode() {
  start "$1" "$bin"
  local pid=$started_pid
  check "$1: a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
  # The window may be found just before it takes its size.
  if wait_until 5 sized 1280x800; then pass "$1: the window is 1280x800"; else fail "$1: the window is 1280x800 ($(geometry))"; fi
  if wait_until 40 shows_page "$1"; then
    pass "$1: the page is drawn ($(cat "$work/colours") colours)"
  else
    fail "$1: the page is drawn ($(cat "$work/colours") colours)"
  fi
  check "$1: tovra is still running" kill -0 "$pid"
  # Closed as a user closes it, tovra ends with status 0.
  "$probe" --close "$(window_named Tovra)"
  if wait_until 10 bash -c '! kill -0 "$0" 2>/dev/null' "$pid"; then
    wait "$pid"
    local status=$?
    check "$1: closing the window ends tovra with status 0 (got $status)" test "$status" -eq 0
  else
    fail "$1: closing the window ends tovra"
    stop_pid "$pid"
  fi
  if ((checks_failed)); then tail -n 20 "$work/$1.log"; fi
}

run_mode setup-mode

mkdir -p "$XDG_CONFIG_HOME/tovra"
printf '{"server_url":"","offline":true}' >"$XDG_CONFIG_HOME/tovra/tovra-desktop.json"
run_mode offline-mode

# The two modes show different pages: the setup page, then the web client.
changed=$(compare -metric AE "$artifacts/setup-mode.png" "$artifacts/offline-mode.png" null: 2>&1 |
  awk '{printf "%d", $1}')
check "offline mode shows another page than setup mode ($changed pixels differ)" test "${changed:-0}" -gt 1000
finish
