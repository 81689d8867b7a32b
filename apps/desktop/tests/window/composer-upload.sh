#!/usr/bin/env bash
# The message composer in the real window in server mode: the window shows a page (served through
# the shell's proxy from a test upstream in front of the stand-in server) that mounts the real
# composer; the page attaches a picture through the composer's file input, this script types the
# message and presses Enter with xdotool, and the page then loads the sent attachment back as a
# thumbnail and as a download. The stand-in server is asked afterwards what it stored.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
echo "composer upload in the window ($bin)"
[[ -x $bin ]] || give_up "tovra not found at $bin"

start_window_page composer
devserver=$(awk '/^devserver /{print $2}' "$work/upstream.log")
token=$(awk '/^token /{print $2}' "$work/upstream.log")
export TOVRA_URL=http://127.0.0.1:$upstream_port

start app "$bin"
app_pid=$started_pid
check "a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
check "the page mounts the composer and uploads the picture" wait_until 60 has_result "ready for keys"
expect_result "$results" attach "*will upload on send sha256=*"
expect_result "$results" "ready for keys" "size=*"

# The keys go to the focused window, as a person's would.
window=$(window_named Tovra)
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool type --delay 20 "Hello from the window"
xdotool key Return

check "the page reports all its checks" wait_until 60 has_result done
expect_result "$results" sent "Hello from the window attachments=1 id=*"
expect_result "$results" "composer cleared" "empty"
expect_result "$results" thumbnail "320x200"
expect_result "$results" download "200 image/png* sha256=*"
expect_result "$results" lightbox "Open original shown=320x200 stripe=?????? page=??????"
expect_result "$results" done ""
# The page reports the lightbox only once it is fully shown. On the screenshot, the picture's first
# stripe is drawn in full colour (16 × 200 pixels, less the rounded corners: the thumbnail's own
# is dimmed under the backdrop), and the backdrop leaves none of the page's background colour.
screenshot composer-upload >/dev/null
lightbox=$(result "$results" lightbox)
stripe=$(colour_pixels composer-upload "$(sed 's/.*stripe=\([0-9a-f]*\).*/\1/' <<<"$lightbox")")
page=$(colour_pixels composer-upload "$(sed 's/.*page=\([0-9a-f]*\).*/\1/' <<<"$lightbox")")
check "the screenshot shows the picture in the lightbox ($stripe stripe pixels)" test "${stripe:-0}" -ge 3000 -a "${stripe:-0}" -le 3200
check "the screenshot shows the backdrop over the page ($page page pixels)" test "${page:-1}" -eq 0
check "the window is still up" kill -0 "$app_pid"

# What the stand-in server holds: the message with the picture, byte for byte as attached.
uploaded=$(result "$results" attach | sed 's/.*sha256=//')
message_id=$(result "$results" sent | sed 's/.*id=//')
node - "$devserver" "$token" "$message_id" "$uploaded" <<'JS' && pass "the server stored the message and the picture" || fail "the server stored the message and the picture"
const { createHash } = require("node:crypto");
const [base, token, messageId, uploaded] = process.argv.slice(2);
const get = async (path) => {
  const res = await fetch(base + path, { headers: { Authorization: `Bearer ${token}` } });
  if (!res.ok) throw new Error(`${path}: ${res.status}`);
  return res;
};
(async () => {
  const { projects } = await (await get("/api/projects")).json();
  const conversation = await (await get(`/api/projects/${projects[0].id}/conversation`)).json();
  const { messages } = await (await get(`/api/conversations/${conversation.id}/messages`)).json();
  const message = messages.find((m) => m.id === messageId);
  if (!message) throw new Error(`message ${messageId} not listed`);
  if (message.body !== "Hello from the window") throw new Error(`body ${JSON.stringify(message.body)}`);
  const [attachment] = message.attachments;
  if (attachment?.filename !== "window-shot.png") throw new Error("attachment missing");
  const bytes = await (await get(`/api/projects/${projects[0].id}/attachments/${attachment.id}/download`)).arrayBuffer();
  const digest = createHash("sha256").update(Buffer.from(bytes)).digest("hex");
  if (digest !== uploaded) throw new Error(`stored bytes differ: ${digest} != ${uploaded}`);
  console.log(`    ${message.body} · ${attachment.filename} · ${attachment.size_bytes} bytes`);
})().catch((e) => {
  console.log(`    ${e.message}`);
  process.exit(1);
});
JS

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
