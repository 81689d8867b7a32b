#!/usr/bin/env bash
# Drag and drop in the real window: the board moves a card by dragging a link that carries the
# issue's id under its own media type ("text/tovra-issue") onto a lane that accepts a move. This
# drags with the mouse, as a person would, over a page that does exactly that, and checks that
# WebKitGTK hands the id to the drop.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
echo "board drag and drop in the window ($bin)"
[[ -x $bin ]] || give_up "tovra not found at $bin"

out=$work/out
mkdir -p "$out"
results=$out/results.jsonl
start_upstream 10 node "$window_dir/upstream.mjs" "$window_dir/drag" "$out"
export TOVRA_URL=http://127.0.0.1:$upstream_port

start app "$bin"
app_pid=$started_pid
check "a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
wait_until 30 has_result ready || give_up "the page reports where to drag"
expect_result "$results" ready "card=*lane=*ratio=1"

# Page pixels to screen pixels: the web view fills the window.
window=$(window_named Tovra)
eval "$(xdotool getwindowgeometry --shell "$window")"
ready=$(result "$results" ready)
card=${ready#card=}
card=${card%% *}
lane=${ready#*lane=}
lane=${lane%% *}
from_x=$((X + ${card%,*})) from_y=$((Y + ${card#*,}))
to_x=$((X + ${lane%,*})) to_y=$((Y + ${lane#*,}))

xdotool windowfocus --sync "$window" 2>/dev/null
xdotool mousemove --sync "$from_x" "$from_y" mousedown 1
# Past the drag threshold first, then across in steps, as a hand moves.
for step in $(seq 1 12); do
  xdotool mousemove --sync $((from_x + (to_x - from_x) * step / 12)) $((from_y + (to_y - from_y) * step / 12))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1

check "the lane receives the drop" wait_until 10 has_result done
expect_result "$results" drop "id=issue-1 types=*text/tovra-issue* started=*text/tovra-issue*"
screenshot board-drag >/dev/null
lane=$(colour_pixels board-drag d97706)
card=$(colour_pixels board-drag 0891b2)
check "the screenshot shows the lane ($lane pixels of its colour)" test "${lane:-0}" -gt 50000
check "the screenshot shows the card ($card pixels of its colour)" test "${card:-0}" -gt 5000
check "the window is still up" kill -0 "$app_pid"
finish
