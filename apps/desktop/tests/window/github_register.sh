#!/usr/bin/env bash
# Registering the GitHub app from the real window in server mode: the settings' GitHub section
# (served through the shell's proxy, talking to the stand-in server) gets a registration answer
# with a page address; pressing the register button opens that address in the user's browser
# (a recording one here) and the window stays on the settings page, same document, no form sent.
# Following the address in the browser registers the app, which the section then shows. A pushed
# issue's badge links to the provider's page: Enter on it opens that address in the browser too.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home
use_recording_browser

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
echo "GitHub registration in the window ($bin)"
[[ -x $bin ]] || give_up "tovra not found at $bin"

start_window_page settings
export TOVRA_URL=http://127.0.0.1:$upstream_port

registration_opened() { grep -q '/fake-github/register?state=' "$opened"; }

start app "$bin"
app_pid=$started_pid
check "a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
check "the page mounts the GitHub section" wait_until 60 has_result "ready for keys"
expect_result "$results" workspace "acme /app/settings"
expect_result "$results" "ready for keys" "/app/settings"

# The key goes to the focused window, as a person's would.
window=$(window_named Tovra)
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Return

check "the browser was asked to open the registration page" wait_until 20 registration_opened
address=$(grep -m1 '/fake-github/register?state=' "$opened")
# The user's browser following it.
check "the registration page answers in the browser" curl -fsS -o /dev/null "$address"

check "the registration shows in the page" wait_until 60 has_result "app card"
expect_result "$results" "registered in the browser" "yes"
expect_result "$results" stayed "/app/settings same-document=true forms=0"
expect_result "$results" "app card" "Tovra app #* Install on GitHub*"

# Installed in the browser, a repository linked and an issue pushed: the issue's badge links to
# the provider's page, which Enter hands to the browser while the window stays where it is.
check "the page reports the install address" wait_until 60 has_result install
install=$(result "$results" install)
check "the install page answers in the browser" curl -fsS -o /dev/null "$install"
check "the page shows the pushed issue's badge" wait_until 60 has_result "badge ready"
expect_result "$results" pushed "http://*/fake-github/acme-org/website/issues/*"
expect_result "$results" "badge ready" "/app/settings"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Return
issue_opened() { grep -q '/fake-github/acme-org/website/issues/' "$opened"; }
check "the browser was asked to open the issue on the provider" wait_until 20 issue_opened

check "the page reports all its checks" wait_until 60 has_result done
expect_result "$results" "stayed after the badge" "/app/settings same-document=true"
expect_result "$results" done ""
check "nothing else was opened ($(tr '\n' ' ' <"$opened"))" test "$(wc -l <"$opened")" -eq 2
colours=$(screenshot github-register)
check "the screenshot shows the page ($colours colours)" test "${colours:-0}" -gt 20
check "the window is still up" kill -0 "$app_pid"

stop_pid "$app_pid"
if ((checks_failed)); then
  echo "--- page results"
  cat "$results"
  echo "--- tovra"
  tail -n 20 "$work/app.log"
  echo "--- upstream"
  tail -n 20 "$work/upstream.log"
fi
finish
