/*
 * Serves the first-run choice between a server address and offline use. setupHTML joins three
 * fixed fragments, picking the live or the disabled offline button from App::offlineAvailable. The
 * handler from setupPage takes the choice from a URL-encoded POST body or, for any other method,
 * from the query; a GET with no choice gets the page itself. A choice goes to App::applyChoice,
 * and only when that succeeds does serveChoiceBridge send a page whose script updates browser
 * storage and then loads / again, which the shell now answers in the chosen mode.
 */
#include "setup.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "app.h"
#include "http/url.h"

namespace tovra {

namespace {

// The form submits by GET to /, so the typed address comes back as ?server_url=… and reaches the
// query branch of setupPage; the required attribute stops an empty submit in the browser only.
constexpr std::string_view pageHead = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Tovra — connect</title>
<style>
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;background:#0a0a0b;color:#e9e9eb;font:14px/1.5 system-ui,sans-serif}
.column{width:320px;display:flex;flex-direction:column;gap:10px}
form{display:flex;flex-direction:column;gap:10px}
h1{font-size:18px;margin:0}
input,button{font:inherit;padding:10px 12px;border-radius:8px;border:1px solid #232427}
input{background:#131416;color:#e9e9eb}
button{background:#06b6d4;color:#062a30;font-weight:600;border:none;cursor:pointer}
button.offline{background:transparent;color:#9c9fa7;border:1px solid #232427}
button.offline:disabled{opacity:.45;cursor:not-allowed}
.small{margin:0;font-size:12px;color:#9c9fa7}
</style>
</head>
<body>
<main class="column">
<form method="get" action="/">
<h1>Connect to a Tovra server</h1>
<input type="text" name="server_url" aria-label="Server address" placeholder="https://tovra.example.com" autofocus required>
<button type="submit">Connect</button>
<p class="small">Self-hosted URL — or <code>http://localhost:8080</code> while developing.<br>After connecting, sign in in the app or through your browser.</p>
</form>
)";

// Loading the current path with ?offline=1 applies the offline choice.
constexpr std::string_view offlineButton =
    R"(<button type="button" class="offline" onclick="location.search='?offline=1'">Work offline — this device only</button>
)";

constexpr std::string_view offlineUnavailable =
    R"(<button type="button" class="offline" disabled title="Local mode needs a build that embeds the web app — release builds include it">Work offline — this device only</button>
<p class="small">Local mode needs a bundled web app — release builds include one.</p>
)";

// Closes the main element opened in pageHead, so whichever offline fragment is inserted sits in
// the same column, below the form.
constexpr std::string_view pageTail = R"(</main>
</body>
</html>
)";

std::string setupHTML(bool offlineAvailable) {
  std::string page(pageHead);
  page += offlineAvailable ? offlineButton : offlineUnavailable;
  page += pageTail;
  return page;
}

// The storage steps align the web client's browser storage with the mode just chosen: offline
// turns local mode on; a server drops local mode and addresses the page's own origin, which the
// shell now forwards.
constexpr std::string_view offlineStorageStep =
    "localStorage.setItem('tovra.local','1');localStorage.removeItem('tovra.token')";
// Both steps also remove tovra.token, so no token kept for the previous mode is carried into the
// new one.
constexpr std::string_view serverStorageStep =
    "localStorage.removeItem('tovra.local');localStorage.removeItem('tovra.token');"
    "localStorage.setItem('tovra.serverUrl','')";

// Always answers 200 as UTF-8 HTML; refusals go through http::error instead.
void writeHTML(http::ResponseWriter& w, std::string_view body) {
  w.header().set("Content-Type", "text/html; charset=utf-8");
  w.writeHeader(200);
  w.write(body);
}

}  // namespace

http::Handler setupPage(App& app) {
  return [&app](http::ResponseWriter& w, const http::Request& r) {
    http::Values values;
    if (r.method == "POST") {
      // Only a URL-encoded body counts; the query string is not consulted. A body that broke
      // off applies nothing: its last value may be cut short.
      auto form = http::readForm(r);
      if (!form) {
        http::error(w, form.error(), 400);
        return;
      }
      values = std::move(*form);
    } else {
      values = http::parseQuery(r.url.rawQuery).values;
      // A query with neither choice shows the page. offline counts only when it is exactly 1, so
      // ?offline=0 shows the page, while ?server_url= with an empty value goes on to applyChoice
      // and is answered with 400 there.
      if (!values.has("server_url") && values.get("offline") != "1") {
        writeHTML(w, setupHTML(app.offlineAvailable()));
        return;
      }
    }
    // server_url is passed along even when offline is set; applyChoice decides what an offline
    // choice does with it.
    bool offline = values.get("offline") == "1";
    if (auto chosen = app.applyChoice(values.get("server_url"), offline); !chosen) {
      http::error(w, chosen.error(), 400);
      return;
    }
    serveChoiceBridge(w, offline);
  };
}

// The storage step runs inside try so that a page whose storage throws still reaches
// location.replace('/'), which leaves no history entry for this page; without script, the noscript
// refresh loads / instead.
void serveChoiceBridge(http::ResponseWriter& w, bool offline) {
  std::string page = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Tovra</title>
<noscript><meta http-equiv="refresh" content="0;url=/"></noscript>
<script>try{)";
  page += offline ? offlineStorageStep : serverStorageStep;
  page += R"(}catch(e){}location.replace('/')</script>
</head>
<body>
<p style="font:14px system-ui,sans-serif;color:#9c9fa7;padding:2rem">Continuing…</p>
</body>
</html>
)";
  writeHTML(w, page);
}

}  // namespace tovra
