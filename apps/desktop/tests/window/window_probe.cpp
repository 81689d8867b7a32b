// Test-only program: the real window host behind a small handler of its own, so that the window
// scripts can check the host (request parts, bodies, streaming, cancellation, titles, links)
// apart from the shell's content modes.
//
// Environment: PROBE_PAGES, the folder whose files are served by name; PROBE_INDEX, the one
// served for "/" (probe.html when unset); PROBE_OUT, the folder where results and events are
// written, and where the script's recording browser lists what it opened (opened.txt, see
// /opened); PROBE_UPSTREAM and PROBE_DEAD, addresses of another origin (see /upstream).
//
// `tovra-window-probe --close ID` asks the X window ID to close, as a window manager's close
// button does, for the scripts to close a window the way a user would.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "host/window_host.h"
#include "http/http.h"
#include "http/url.h"

// Last: its macros (None, Status, Bool) would clash with names above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace tovra;

namespace {

fs::path pagesDir, outDir;
std::atomic<host::Context*> context{nullptr};
std::atomic<int> requestsBeforeStartup{0};
std::mutex outMu;

void appendLine(const std::string& file, const std::string& line) {
  std::lock_guard lock(outMu);
  std::ofstream(outDir / file, std::ios::app) << line << '\n';
}

std::string contentType(const fs::path& p) {
  auto ext = p.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

void serveFile(http::ResponseWriter& w, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name.starts_with(".")) {
    return http::error(w, "404 page not found", 404);
  }
  std::ifstream in(pagesDir / name, std::ios::binary);
  if (!in) return http::error(w, "404 page not found", 404);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  w.header().set("Content-Type", contentType(name));
  w.writeHeader(200);
  w.write(body);
}

// Writes server-sent events; `idle` stops writing after the first and only waits for the page
// to go, so that the hang-up alone must cancel the request.
void events(http::ResponseWriter& w, const http::Request& r, int count, bool idle,
            const std::string& tag) {
  w.header().set("Content-Type", "text/event-stream");
  w.header().set("Cache-Control", "no-cache");
  w.writeHeader(200);
  for (int i = 1; count == 0 || i <= count; ++i) {
    if (!w.write("data: " + std::to_string(i) + "\n\n")) {
      appendLine("events.log",
                 tag + " write-failed cancelled=" + std::to_string(r.cancel->cancelled()));
      return;
    }
    w.flush();
    if (idle) {
      bool gone = r.cancel->waitFor(std::chrono::seconds(30));
      appendLine("events.log", tag + (gone ? " cancelled" : " timeout"));
      return;
    }
    if (i != count && r.cancel->waitFor(std::chrono::milliseconds(300))) {
      appendLine("events.log", tag + " cancelled");
      return;
    }
  }
  appendLine("events.log", tag + " complete");
}

void handle(http::ResponseWriter& w, const http::Request& r) {
  if (!context.load()) requestsBeforeStartup++;
  const std::string& path = r.url.path;
  auto query = http::parseQuery(r.url.rawQuery).values;
  if (query.has("from")) appendLine("events.log", "visit " + path + " from=" + query.get("from"));

  if (path.starts_with("/echo")) {  // the request's parts in header fields, its body unchanged
    std::string body = http::readAll(*r.body);
    auto& h = w.header();
    h.set("Content-Type", "application/octet-stream");
    h.set("X-Method", r.method);
    h.set("X-Path", http::pathEscape(r.url.path));  // escaped again so that it fits a header
    h.set("X-Raw-Path", r.url.rawPath);
    h.set("X-Raw-Query", r.url.rawQuery);
    h.set("X-Host", r.host);
    h.set("X-Content-Type", r.headers.get("Content-Type"));
    w.writeHeader(200);
    w.write(body);
    return;
  }
  if (path == "/stream") return events(w, r, std::stoi(query.get("n")), false, query.get("tag"));
  if (path == "/endless") return events(w, r, 0, false, query.get("tag"));
  if (path == "/idle") return events(w, r, 1, true, query.get("tag"));
  if (path == "/status") {
    int code = std::stoi(query.get("code"));
    w.header().set("X-Probe", "yes");
    return http::error(w, "status " + std::to_string(code), code);
  }
  if (path == "/throw") {  // with ?midway=1 after the first part of the answer was sent
    if (query.has("midway")) {
      w.write("part");
      w.flush();
    }
    throw std::runtime_error("handler failed");
  }
  // An answer broken off after its first part (unless ?whole=1); with ?sized=1 its head names
  // its length, so the window collects it whole instead of streaming it.
  if (path == "/broken") {
    w.header().set("Content-Type", "text/plain");
    if (query.has("sized")) w.header().set("Content-Length", "17");
    w.write("part");
    w.flush();
    if (!query.has("whole")) w.abort();
    w.write(" and the rest");
    return;
  }
  if (path == "/redirect") {
    w.header().set("Location", "/landing.txt?from=redirected");
    w.writeHeader(302);
    return;
  }
  if (path == "/landing.txt") {
    w.header().set("Content-Type", "text/plain");
    w.write("landed");
    return;
  }
  if (path == "/title") {
    host::setTitle(context.load(), query.get("t"));
    w.writeHeader(204);
    return;
  }
  if (path == "/open") {
    host::openURL(context.load(), query.get("u"));
    w.writeHeader(204);
    return;
  }
  if (path == "/opened") {  // what reached the default browser so far, one address a line
    std::ifstream in(outDir / "opened.txt");
    w.header().set("Content-Type", "text/plain");
    w.write(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return;
  }
  if (path == "/upstream") {  // an origin that answers and one that cannot be reached
    auto env = [](const char* name) {
      return std::string(std::getenv(name) ? std::getenv(name) : "");
    };
    w.header().set("Content-Type", "application/json");
    w.write("{\"live\":\"" + env("PROBE_UPSTREAM") + "\",\"dead\":\"" + env("PROBE_DEAD") + "\"}");
    return;
  }
  if (path == "/startup") {
    w.header().set("Content-Type", "text/plain");
    w.write(std::to_string(requestsBeforeStartup.load()));
    return;
  }
  if (path == "/result" && r.method == "POST") {
    appendLine("results.jsonl", http::readAll(*r.body));
    w.writeHeader(204);
    return;
  }
  const char* index = std::getenv("PROBE_INDEX");
  serveFile(w, path == "/" ? (index ? index : "probe.html") : path.substr(1));
}

// Sends WM_DELETE_WINDOW to the window. libX11 is opened at run time: the probe links no X
// library of its own.
int closeWindow(const char* id) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  if (!x11) return 2;
  auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto internAtom =
      reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
  auto sendEvent =
      reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  Display* display = openDisplay ? openDisplay(nullptr) : nullptr;
  if (!display) return 2;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::strtoul(id, nullptr, 0);
  event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = sendEvent(display, event.xclient.window, False, NoEventMask, &event);
  flush(display);
  closeDisplay(display);
  return sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--close") return closeWindow(argv[2]);
  const char* pages = std::getenv("PROBE_PAGES");
  const char* out = std::getenv("PROBE_OUT");
  if (!pages || !out) {
    std::fputs("window_probe: set PROBE_PAGES and PROBE_OUT\n", stderr);
    return 2;
  }
  pagesDir = pages;
  outDir = out;

  host::Options options;
  options.title = "Tovra";
  options.width = 1280;
  options.height = 800;
  options.background = {10, 10, 11, 255};
  options.handler = handle;
  options.onStartup = [](host::Context* ctx) {
    context = ctx;
    appendLine("events.log", "startup");
  };
  auto result = host::run(options);
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().c_str());
    return 1;
  }
  appendLine("events.log", "closed");
  return 0;
}
