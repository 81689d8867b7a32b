"""Cold starts of the tovra window in offline mode, timed from process start until the first
application page is drawn. Run by scripts/bench-web under its own X server.

One untimed first start chooses offline mode on the setup page, as a user does; then each timed
start is a new process on that profile (local mode on, the local store in place). The
application page counts as drawn when the top of the sidebar (workspace name, Inbox, Projects)
shows text: many distinct colours where a blank window or the loading spinner shows one. The
screen is sampled every few milliseconds through GDK.

Each timed start of tovra follows one of the platform's floor (FLOOR_BIN, a minimal WebKitGTK
window showing a one-line page that paints the same region), so that the figures compare within
one run on a shared machine. After each drawn page both are left idle for a moment and their
proportional memory (PSS of the process and its web processes) is read, in all and by process
(the window's own, the web and the network process).

Then the chat: a page served on the app's own origin (tovra://app, the window in server mode
against apps/web/bench/chat-seed.ts) fills the local store with a project whose chat holds 5,000
messages; in each of RUNS offline starts the window is weighed idle on the home page, then the
project is opened from the sidebar and the window weighed again once its chat is drawn. Beside
PSS, the web process's private (dirty) memory is printed for the empty store, the stored messages
and the open chat: PSS divides library pages among every WebKit process on the machine, so it
moves as other programs come and go, while the page's own memory repeats from start to start.

Environment: TOVRA_BIN (the executable), FLOOR_BIN (the floor window), RUNS (default 5),
REPO (the repository, for the seed page), BENCH_ROWS (a file the report's rows are appended to),
OTHER_TOVRA (another tovra build, on its own offline profile, started in the same rounds as
TOVRA_BIN, first in every other round, to weigh a change: its times, its idle memory and its
memory with the chat open, and their ratios to TOVRA_BIN's, are printed; the report's rows stay
TOVRA_BIN's).
"""

import json
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

# x, y, width, height inside the window: below the 48 px header, the sidebar's first rows.
SIDEBAR = (8, 56, 220, 140)
MIN_COLOURS = 12
TIMEOUT_S = 30.0
GOAL_MS = 1000


def app_window(title="Tovra"):
    """The id and top-left corner of the window with that title (the biggest one, as GTK also
    makes a small hidden window of that name), or None while there is none."""
    found = subprocess.run(
        ["xdotool", "search", "--name", f"^{title}$"], capture_output=True, text=True
    ).stdout.split()
    best = None
    for window in found:
        shell = subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True
        ).stdout
        v = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        size = int(v.get("WIDTH", 0)) * int(v.get("HEIGHT", 0))
        if size >= 640 * 400 and (best is None or size > best[0]):
            best = (size, window, int(v.get("X", 0)), int(v.get("Y", 0)))
    return None if best is None else best[1:]


def colours(root, x, y, w, h):
    pixbuf = Gdk.pixbuf_get_from_window(root, x, y, w, h)
    if pixbuf is None:
        return 0
    data = pixbuf.get_pixels()
    step = pixbuf.get_n_channels()
    stride = pixbuf.get_rowstride()
    seen = set()
    for row in range(h):
        start = row * stride
        line = data[start : start + w * step]
        for i in range(0, len(line), step):
            seen.add(line[i : i + 3])
    return len(seen)


def profile():
    """Fresh HOME and XDG folders for tovra, kept for every start of this run."""
    work = tempfile.mkdtemp(prefix="tovra-bench-")
    env = dict(os.environ)
    env.pop("TOVRA_URL", None)
    for name, sub in (
        ("HOME", "home"),
        ("XDG_CONFIG_HOME", "config"),
        ("XDG_DATA_HOME", "data"),
        ("XDG_CACHE_HOME", "cache"),
        ("XDG_RUNTIME_DIR", "runtime"),
    ):
        env[name] = os.path.join(work, sub)
        os.makedirs(env[name], mode=0o700)
    env.update(NO_AT_BRIDGE="1", GDK_BACKEND="x11")
    install_icons(env["XDG_DATA_HOME"])
    return work, env


def install_icons(data_home):
    """The window's icon in the user's icon theme, as the package installs it (PNG sizes), so
    that tovra is weighed as users run it: without the theme's icon a development build draws
    the SVG itself, which loads an SVG renderer (about 6 MB PSS) an installed tovra never uses."""
    built = os.path.join(os.path.dirname(os.environ["TOVRA_BIN"]), "icons")
    if not os.path.isdir(built):
        return
    for size in os.listdir(built):
        folder = os.path.join(data_home, "icons", "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(os.path.join(built, size)):
            shutil.copy(os.path.join(built, size, name), folder)


def drawn(root, window, region):
    _, x, y = window
    return colours(root, x + region[0], y + region[1], region[2], region[3]) >= MIN_COLOURS


# WebKit's helper processes by their (shortened) command names; anything else counts as the
# program itself.
KINDS = (("WebKitWebProces", "web"), ("WebKitNetworkPr", "network"))


def pss_by_process(pid, field="Pss"):
    """Proportional memory of a process and all its descendants, in MB, by kind: the program
    itself ("ui"), its web processes ("web") and its network process ("network"). With another
    `field` of smaps_rollup (e.g. "Private_Dirty"), that figure instead."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    parts, todo = {"ui": 0.0, "web": 0.0, "network": 0.0}, [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            with open(f"/proc/{p}/comm") as f:
                name = f.read().strip()
            kind = next((k for prefix, k in KINDS if name.startswith(prefix)), "ui")
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith(field + ":"):
                        parts[kind] += int(line.split()[1]) / 1024
        except OSError:
            pass
    return parts


def tree_pss_mb(pid):
    """Proportional memory of a process and all its descendants (the web and network
    processes), in MB."""
    return sum(pss_by_process(pid).values())


def split(parts):
    return f"UI {parts['ui']:.0f}, web {parts['web']:.0f}, network {parts['network']:.0f}"


IDLE_S = 3.0


def start_until(binary, env, region, then=None, title="Tovra", pss=None, pid_out=None,
                parts=None, web_private=None):
    """Starts the program and waits until `region` of its window shows a page. Calls
    `then(window)` once it does, when given; with a `pss` list, waits IDLE_S and appends the
    process tree's PSS (and to `parts`, when given, the same by process). Returns the milliseconds from process start until the window was mapped
    and until the page was drawn, or raises."""
    root = Gdk.get_default_root_window()
    started = time.monotonic()
    argv = binary if isinstance(binary, list) else [binary]
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if pid_out is not None:
        pid_out.append(proc.pid)
    try:
        window = None
        while time.monotonic() - started < TIMEOUT_S:
            if proc.poll() is not None:
                raise RuntimeError(f"tovra exited with {proc.returncode}")
            if window is None:
                window = app_window(title)
                mapped = (time.monotonic() - started) * 1000
            if window is not None and drawn(root, window, region):
                elapsed = (time.monotonic() - started) * 1000
                if then:
                    then(window)
                if pss is not None:
                    time.sleep(IDLE_S)
                    by_process = pss_by_process(proc.pid)
                    pss.append(sum(by_process.values()))
                    if parts is not None:
                        parts.append(by_process)
                    if web_private is not None:
                        web_private.append(pss_by_process(proc.pid, "Private_Dirty")["web"])
                return mapped, elapsed
            time.sleep(0.004)
        raise RuntimeError("no page within 30 s")
    finally:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# The setup page's form sits in the middle of the window.
SETUP_FORM = (480, 300, 320, 200)


def choose_offline(binary, env):
    """First start with nothing configured: on the setup page, "Work offline" (the field has the
    focus; two Tabs reach the button), then wait for the application page."""
    root = Gdk.get_default_root_window()

    def press(window):
        wid, x, y = window
        subprocess.run(["xdotool", "mousemove", str(x + 640), str(y + 400)], check=False)
        subprocess.run(["xdotool", "windowfocus", wid], check=False, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Tab", "Tab", "Return"], check=False)
        until = time.monotonic() + TIMEOUT_S
        while time.monotonic() < until:
            if drawn(root, window, SIDEBAR):
                return
            time.sleep(0.05)
        raise RuntimeError("the offline choice did not lead to the application")

    _, setup_ms = start_until(binary, env, SETUP_FORM, then=press)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "tovra", "tovra-desktop.json")) as f:
        if json.load(f).get("offline") is not True:
            raise RuntimeError("the offline choice was not saved")
    return setup_ms


# The sidebar's first project, and a part of the main column empty on the home page that the
# open chat fills with messages.
FIRST_PROJECT = (100, 188)
CHAT_AREA = (280, 250, 900, 450)
CHAT_MESSAGES = int(os.environ.get("CHAT_MESSAGES", "5000"))


def seed_chat(binary, env, repo):
    """Fills the profile's local store with a project whose chat holds CHAT_MESSAGES messages:
    the window in server mode loads the seed page on its own origin, which does it."""
    seed = subprocess.Popen(
        [os.path.join(repo, "node_modules/.bin/tsx"), os.path.join(repo, "apps/web/bench/chat-seed.ts")],
        stdout=subprocess.PIPE, text=True, cwd=repo, env=dict(os.environ, CHAT_MESSAGES=str(CHAT_MESSAGES)),
    )
    app = None
    try:
        def line(timeout):
            ready, _, _ = select.select([seed.stdout], [], [], timeout)
            if not ready:
                raise RuntimeError("the chat seed page did not answer in time")
            return seed.stdout.readline().split()

        port = line(120)[1]
        app = subprocess.Popen([binary], env=dict(env, TOVRA_URL=f"http://127.0.0.1:{port}"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        word = line(120)
        if word[:1] != ["seeded"]:
            raise RuntimeError(f"seeding the chat failed: {' '.join(word)}")
    finally:
        for proc in (app, seed):
            if proc:
                proc.terminate()
                proc.wait()


def weigh_chat(binary, env):
    """One offline start: PSS idle on the home page, then with the seeded chat open; and the web
    process's private memory at both moments. PSS shares library pages with every other WebKit
    process on the machine, so it moves as other programs come and go; the web process's
    private (dirty) memory is what the page itself holds, and repeats from start to start."""
    root = Gdk.get_default_root_window()
    figures = {}

    def open_chat(window):
        time.sleep(IDLE_S)
        figures["idle"] = tree_pss_mb(proc_pid[0])
        figures["idle_web"] = pss_by_process(proc_pid[0], "Private_Dirty")["web"]
        wid, x, y = window
        subprocess.run(["xdotool", "mousemove", str(x + FIRST_PROJECT[0]), str(y + FIRST_PROJECT[1]),
                        "click", "1"], check=False)
        until = time.monotonic() + TIMEOUT_S
        while not drawn(root, window, CHAT_AREA):
            if time.monotonic() > until:
                raise RuntimeError("the chat was not drawn")
            time.sleep(0.05)
        time.sleep(IDLE_S)
        figures["chat"] = tree_pss_mb(proc_pid[0])
        figures["chat_web"] = pss_by_process(proc_pid[0], "Private_Dirty")["web"]

    proc_pid = []
    start_until(binary, env, SIDEBAR, then=open_chat, pid_out=proc_pid)
    return figures


def row(section, figure, value, unit, reference, reference_value, op, goal, ratio=None):
    """One line of the report (scripts/bench), when it collects them. `ratio`, when given, is the
    median of the ratios of each start to its own reference start, which a passing burst of load
    on the machine (or another program sharing the libraries' pages) sways less than the ratio of
    the medians."""
    path = os.environ.get("BENCH_ROWS")
    if path:
        line = dict(section=section, figure=figure, value=value, unit=unit, reference=reference,
                    referenceValue=reference_value, op=op, goal=goal, load=os.getloadavg()[0])
        if ratio is not None:
            line["ratio"] = ratio
        with open(path, "a") as f:
            f.write(json.dumps(line) + "\n")


def paired(values, references):
    """The median of each value's ratio to the reference measured next to it."""
    return statistics.median(v / r for v, r in zip(values, references))


def main():
    binary = os.environ["TOVRA_BIN"]
    runs = int(os.environ.get("RUNS", "5"))
    work, env = profile()
    try:
        setup_ms = choose_offline(binary, env)
        # For comparison: the small setup page on the very first start shows what the window
        # and the web view take on their own.
        print(f"  first start: the setup page was drawn after {setup_ms:.0f} ms")
        times, windows, pss = [], [], []
        floor_times, floor_pss = [], []
        parts, floor_parts, other_pss, other_parts, empty_web = [], [], [], [], []
        floor = os.environ.get("FLOOR_BIN")
        floor = floor if floor and os.access(floor, os.X_OK) else None
        other = os.environ.get("OTHER_TOVRA")
        if other:
            other_work, other_env = profile()
            choose_offline(other, other_env)
        other_times = []
        for i in range(runs):
            if floor:
                _, floor_ms = start_until([floor, "--title", "Tovra floor"], env, SIDEBAR,
                                          title="Tovra floor", pss=floor_pss, parts=floor_parts)
                floor_times.append(floor_ms)
            if other and i % 2:
                other_times.append(start_until(other, other_env, SIDEBAR, pss=other_pss,
                                               parts=other_parts)[1])
            mapped, ms = start_until(binary, env, SIDEBAR, pss=pss, parts=parts, web_private=empty_web)
            times.append(ms)
            windows.append(mapped)
            if other and not i % 2:
                other_times.append(start_until(other, other_env, SIDEBAR, pss=other_pss,
                                               parts=other_parts)[1])
            line = (f"  start {i + 1}: {ms:7.0f} ms  (window mapped after {mapped:.0f} ms),"
                    f" {pss[-1]:.0f} MB PSS idle ({split(parts[-1])})")
            if floor:
                line += f"; floor {floor_ms:.0f} ms, {floor_pss[-1]:.0f} MB ({split(floor_parts[-1])})"
            if other:
                line += (f"; other build {other_times[-1]:.0f} ms, {other_pss[-1]:.0f} MB"
                         f" ({split(other_parts[-1])})")
            print(line)
        if other:
            print(f"  OTHER_TOVRA: median {statistics.median(other_times):.0f} ms against"
                  f" {statistics.median(times):.0f} ms; per start {paired(other_times, times):.2f} x"
                  + (f", {paired(other_times, floor_times):.2f} x the floor" if floor_times else ""))
            print(f"  OTHER_TOVRA: PSS idle median {statistics.median(other_pss):.0f} MB against"
                  f" {statistics.median(pss):.0f} MB; per start {paired(other_pss, pss):.2f} x"
                  + (f", {paired(other_pss, floor_pss):.2f} x the floor" if floor_pss else ""))
        seed_chat(binary, env, os.environ.get("REPO", os.getcwd()))
        if other:
            seed_chat(other, other_env, os.environ.get("REPO", os.getcwd()))
        chat_idle, chat_open, chats, other_chats = [], [], [], []
        for i in range(runs):
            if other and i % 2:
                other_chats.append(weigh_chat(other, other_env))
            figures = weigh_chat(binary, env)
            chats.append(figures)
            chat_idle.append(figures["idle"])
            chat_open.append(figures["chat"])
            if other and not i % 2:
                other_chats.append(weigh_chat(other, other_env))
            line = (f"  chat of {CHAT_MESSAGES} messages, start {i + 1}: {figures['idle']:.0f} MB PSS idle on the"
                    f" home page, {figures['chat']:.0f} MB with the chat open; web process private"
                    f" {figures['idle_web']:.1f} -> {figures['chat_web']:.1f} MB")
            if other:
                o = other_chats[-1]
                line += (f"; other build {o['idle']:.0f} -> {o['chat']:.0f} MB PSS, web private"
                         f" {o['idle_web']:.1f} -> {o['chat_web']:.1f} MB")
            print(line)
        web_idle = statistics.median(c["idle_web"] for c in chats)
        web_chat = statistics.median(c["chat_web"] for c in chats)
        print(f"  web process private memory: {statistics.median(empty_web):.1f} MB idle with the empty store,"
              f" {web_idle:.1f} MB with the messages stored, {web_chat:.1f} MB with the chat open")
        if other:
            for key, what in (("chat", "PSS with the chat open"), ("chat_web", "web private memory with the chat open"),
                              ("idle_web", "web private memory idle, messages stored")):
                print(f"  OTHER_TOVRA: {what}: median {statistics.median(o[key] for o in other_chats):.1f} MB"
                      f" against {statistics.median(c[key] for c in chats):.1f} MB;"
                      f" per start {paired([o[key] for o in other_chats], [c[key] for c in chats]):.3f} x")
    except RuntimeError as error:
        print(f"  FAILED: {error}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if other:
            shutil.rmtree(other_work, ignore_errors=True)
    median = statistics.median(times)
    verdict = "within" if median < GOAL_MS else "OVER"
    print(f"  median {median:.0f} ms over {runs} starts ({verdict} the {GOAL_MS} ms goal);"
          f" the window itself was mapped after {statistics.median(windows):.0f} ms")
    tp, ci, co = statistics.median(pss), statistics.median(chat_idle), statistics.median(chat_open)
    print(f"  load average {' '.join(f'{l:.2f}' for l in os.getloadavg())}")
    if floor_times:
        fm, fp = statistics.median(floor_times), statistics.median(floor_pss)
        start_ratio, memory_ratio = paired(times, floor_times), paired(pss, floor_pss)
        print(f"  RATIO cold start      tovra {median:.0f} ms / floor {fm:.0f} ms = {median / fm:.2f} x;"
              f" per start {start_ratio:.2f} x (goal <= 0.85 x)")
        print(f"  RATIO idle memory     tovra {tp:.0f} MB / floor {fp:.0f} MB PSS = {tp / fp:.2f} x;"
              f" per start {memory_ratio:.2f} x (goal <= 0.8 x)")
        row("window", "cold start, offline, to the first drawn page", median, "ms",
            "floor window (one-line page)", fm, "<=", 0.85, start_ratio)
        row("window", "PSS idle on the home page", tp, "MB", "floor window", fp, "<=", 0.8,
            memory_ratio)
    same_start = paired(chat_open, chat_idle)
    print(f"  RATIO chat open       tovra {co:.0f} MB / idle {tp:.0f} MB PSS = {co / tp:.2f} x (goal <= 1.3 x);"
          f" {same_start:.2f} x the same start idle with the messages loaded ({ci:.0f} MB)")
    row("window", f"PSS with a chat of {CHAT_MESSAGES:,} messages open", co, "MB",
        "idle on the home page (empty store)", tp, "<=", 1.3)
    row("window", f"PSS with a chat of {CHAT_MESSAGES:,} messages open", co, "MB",
        "idle on the home page, same start", ci, "<=", 1.3, same_start)
    return 0


if __name__ == "__main__":
    sys.exit(main())
