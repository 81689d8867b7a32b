#!/usr/bin/env bash
# tovra in server mode (TOVRA_URL) against a local test upstream, through the shell's proxy: the
# page loads, an event stream streams, files sent with fetch + FormData and as a Blob body arrive
# byte for byte without crashing the window, and localStorage and IndexedDB written in one run
# are there in the next.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
echo "server mode ($bin)"
[[ -x $bin ]] || give_up "tovra not found at $bin"

out=$work/out
mkdir -p "$out"
start_upstream 10 node "$window_dir/upstream.mjs" "$window_dir/server" "$out"
export TOVRA_URL=http://127.0.0.1:$upstream_port

# on_disk STAMP: the web view's files hold STAMP both in local storage and in IndexedDB. Local
# storage reaches the disk a moment after the page's write; the next run reads only what did.
on_disk() {
  python3 - "$XDG_DATA_HOME/tovra/webview" "$1" <<'PY'
import os, sys
root, stamp = sys.argv[1:]
def holds(sub):
    for folder, _, files in os.walk(os.path.join(root, sub)):
        for name in files:
            try:
                with open(os.path.join(folder, name), "rb") as f:
                    data = f.read()
            except OSError:  # a journal file that went away
                continue
            if stamp.encode("utf-8") in data or stamp.encode("utf-16-le") in data:
                return True
    return False
sys.exit(0 if holds("localstorage") and holds("databases/indexeddb") else 1)
PY
}

# run_app N: one run of tovra until its page reports done; results in $out/results-N.jsonl.
run_app() {
  local results=$out/results.jsonl
  : >"$results"
  start "app-$1" "$bin"
  app_pid=$started_pid
  check "run $1: a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
  check "run $1: the page reports all its checks" wait_until 60 grep -q '"name":"done"' "$results"
  check "run $1: the window is still up" kill -0 "$app_pid"
  screenshot "server-mode-$1" >/dev/null
  local text
  text=$(colour_pixels "server-mode-$1" e8e8ea)
  check "run $1: the screenshot shows the page's text ($text pixels of its colour)" test "${text:-0}" -gt 100
  local stamp
  if stamp=$(result "$results" "storage written"); then
    check "run $1: the stored values reached the disk" wait_until 20 on_disk "$stamp"
  fi
  stop_pid "$app_pid"
  cp "$results" "$out/results-$1.jsonl"
  if ((checks_failed)); then tail -n 20 "$work/app-$1.log"; fi
}

run_app 1
r1=$out/results-1.jsonl
expect_result "$r1" page "tovra://app/ desktop=object"
expect_result "$r1" "event stream" "event 1,event 2,event 3,event 4,event 5 over *"
expect_result "$r1" "upload: fetch with FormData and a file" "status 200"
expect_result "$r1" "upload: fetch with a Blob body" "status 200"
expect_result "$r1" "storage read" '{"local":null,"indexed":null}'
expect_result "$r1" "storage written" "*"

# What the upstream received, against the bytes the page made.
node - "$out" <<'JS' && pass "uploads arrived byte for byte" || fail "uploads arrived byte for byte"
const fs = require("node:fs");
const { createHash } = require("node:crypto");
const out = process.argv[2];
const sample = (n) => Buffer.from(Array.from({ length: n }, (_, i) => (i * 7 + (i >> 8)) & 0xff));
const sha = (b) => createHash("sha256").update(b).digest("hex");
const read = (name) => JSON.parse(fs.readFileSync(`${out}/upload-${name}.json`, "utf8"));
const problems = [];
const want = (what, got, expected) => {
  if (got !== expected) problems.push(`${what}: ${JSON.stringify(got)} != ${JSON.stringify(expected)}`);
};
try {
  const blob = read("blob");
  want("blob type", blob.type, "image/x-sample");
  want("blob size", blob.size, 70001);
  want("blob bytes", blob.sha256, sha(sample(70001)));
  const form = read("form");
  want("form type", /^multipart\/form-data; boundary=.+/.test(form.type), true);
  const [title, file] = form.parts ?? [];
  want("text part", JSON.stringify(title), JSON.stringify({ name: "title", value: "report\r\nfinal" }));
  want("file name", file?.filename, "report.bin");
  want("file type", file?.type, "application/x-report");
  want("file size", file?.size, 300000);
  want("file bytes", file?.sha256, sha(sample(300000)));
} catch (e) {
  problems.push(e.message);
}
for (const p of problems) console.log(`    ${p}`);
process.exit(problems.length ? 1 : 0);
JS

run_app 2
stamp=$(result "$r1" "storage written")
expect_result "$out/results-2.jsonl" "storage read" "{\"local\":\"$stamp\",\"indexed\":\"$stamp\"}"
finish
