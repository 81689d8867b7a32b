#!/usr/bin/env bash
# tovra in server mode on a private session bus with a stand-in notification service: a mention
# that a second person sends through the stand-in server reaches org.freedesktop.Notifications
# with its title and text, and a click on it opens the message in the window.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
echo "notifications ($bin)"
[[ -x $bin ]] || give_up "tovra not found at $bin"

out=$work/out
mkdir -p "$out"
: >"$out/requests.log"
project=3f0c9a7e-2b1d-4c5e-8f9a-0b1c2d3e4f50
export TOVRA_TEST_TOKEN=ada-window-token
export TOVRA_TEST_SEED='{
  "users": [
    {"name": "Ada Lovelace", "email": "ada@example.com", "password": "secret-ada", "token": "ada-window-token"},
    {"name": "Bob Stone", "email": "bob@example.com", "password": "secret-bob", "token": "bob-window-token"}
  ],
  "workspaces": [{"name": "Acme", "slug": "acme", "members": [
    {"email": "ada@example.com", "role": "owner"}, {"email": "bob@example.com"}]}],
  "projects": [{"id": "'$project'", "workspace": "acme", "name": "Website", "key": "WEB"}]
}'

# A session bus of our own, with nothing on it but the stand-in notification service.
bus_address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/bus.pid")
[[ -n $bus_address ]] || give_up "a private session bus starts"
pids+=("$(cat "$work/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS=$bus_address
notified=$work/notified.jsonl
: >"$notified"
start notifier /usr/bin/python3 "$window_dir/notify/notification-service.py" "$notified"
wait_until 10 grep -q '^ready' "$work/notifier.log" || give_up "the stand-in notification service owns its name"

start_upstream 20 node --import tsx "$window_dir/notify/upstream.mjs" "$out"
devserver=$(awk '/^listening /{print $3}' "$work/upstream.log")
export TOVRA_URL=http://127.0.0.1:$upstream_port

start app "$bin"
app_pid=$started_pid
check "a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
check "the page opens the inbox signed in" wait_until 30 grep -q '^GET /api/me/mentions' "$out/requests.log"

# Bob mentions Ada; until the page's event stream is open a message may pass unseen, so he
# tries again every two seconds.
chat=$(curl -sf -H "Authorization: Bearer bob-window-token" "$devserver/api/projects/$project/conversation" |
  node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>process.stdout.write(JSON.parse(s).id))')
[[ -n $chat ]] || give_up "the project chat is there"
mention() {
  [[ -s $notified ]] && return 0
  curl -sf -H "Authorization: Bearer bob-window-token" -H "Content-Type: application/json" \
    -d '{"body":"Could you   look at\nthe header, @user:ada-lovelace?"}' \
    "$devserver/api/conversations/$chat/messages" >>"$out/posted.jsonl" && echo >>"$out/posted.jsonl"
  sleep 2
  [[ -s $notified ]]
}
check "a mention from Bob reaches the notification service" wait_until 40 mention

first=$(head -n1 "$notified")
field() { node -e 'process.stdout.write(String(JSON.parse(process.argv[1])[process.argv[2]]))' "$first" "$1"; }
check "its title is \"Bob Stone mentioned you\"" test "$(field title)" = "Bob Stone mentioned you"
check "its text is the message with blanks folded" \
  test "$(field body)" = "Could you look at the header, @user:ada-lovelace?"
check "it offers the default action" test "$(field actions)" = "default,Open"

# The click: the service reports the default action; the page opens the message's project.
message=$(head -n1 "$out/posted.jsonl" | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>process.stdout.write(JSON.parse(s).id))')
before=$(wc -l <"$out/requests.log")
gdbus emit --session --object-path /org/freedesktop/Notifications \
  --signal org.freedesktop.Notifications.ActionInvoked "uint32 $(field id)" "'default'" >/dev/null
opened() { tail -n "+$((before + 1))" "$out/requests.log" | grep -q "^GET /api/projects/$project"; }
check "a click opens the message's project in the window" wait_until 20 opened
check "the window is still up" kill -0 "$app_pid"
screenshot notifications >/dev/null
# The light theme's rail colour (also its second surface): the app itself is drawn, not a blank window.
rail=$(colour_pixels notifications f4f2ee)
check "the screenshot shows the app ($rail pixels of its rail colour)" test "${rail:-0}" -gt 50000
[[ -n $message ]] || fail "the mention was posted"
if ((checks_failed)); then
  tail -n 20 "$work/app.log"
  tail -n 20 "$out/requests.log"
fi
finish
