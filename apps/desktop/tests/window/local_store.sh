#!/usr/bin/env bash
# The local store in the real window: a page served through the shell's proxy runs the page's own
# local store; its writes of a document of 5,000 messages land (through the writer's worker when
# the window runs it, else on the page's thread), and a change followed at once by a reload is
# there when the page has loaded again.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
echo "the local store in the window ($bin)"
[[ -x $bin ]] || give_up "tovra not found at $bin"

start_window_page local
export TOVRA_URL=http://127.0.0.1:$upstream_port

start app "$bin"
app_pid=$started_pid
check "a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
check "the page reports all its checks" wait_until 90 has_result done
expect_result "$results" writer "*"
expect_result "$results" written "5001 messages, last \"written by the writer\", revision *"
expect_result "$results" "kept across an immediate reload" "5002 messages, last \"posted just before the reload\""
check "the page reported no error" bash -c '! grep -q "\"ok\":false" "$0"' "$results"
check "the window is still up" kill -0 "$app_pid"
if ((checks_failed)); then cat "$results"; tail -n 20 "$work/app.log"; fi
finish
