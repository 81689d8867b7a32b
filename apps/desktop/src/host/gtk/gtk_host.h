// Pieces of the WebKitGTK window host shared between its files. Nothing outside host/gtk uses them.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http/http.h"

namespace tovra::host::gtk {

// The scheme and host under which the web view loads the app: tovra://app/.
inline constexpr std::string_view kScheme = "tovra";
inline constexpr std::string_view kHost = "app";
inline constexpr std::string_view kStartURI = "tovra://app/";

// Runs fn on the GTK main thread: at once when called there, otherwise from the main loop. Never
// runs GTK code on the calling worker, even while the main loop is not running.
void onMainThread(std::function<void()> fn);

// Answers one request of the web view through handler (scheme callback, main thread).
void serveSchemeRequest(WebKitURISchemeRequest* request, const http::Handler& handler);

// Wraps base (an answer's body) so that its end is reported as an error when brokenOff is set by
// then, and as a clean end otherwise; the bytes pass unchanged (breakable_body.cpp).
GInputStream* breakableBody(GInputStream* base, std::shared_ptr<const std::atomic<bool>> brokenOff);

// The Location of a redirect (3xx) answered for uri, once; empty when there was none. Main thread.
std::string takeRedirect(const std::string& uri);

// Fires the cancellation of every request still being answered, then waits up to grace for their
// workers to return, running the main loop meanwhile. Called once the window is gone.
void endRequests(std::chrono::milliseconds grace);

// A request URI on our scheme split into its parts.
struct SchemeURI {
  std::string host;  // authority, e.g. "app"
  http::Url url;     // path decoded, rawPath as sent, rawQuery without '?'
};
// An error when the URI is not on our scheme or its path holds a malformed escape.
std::expected<SchemeURI, std::string> splitSchemeURI(std::string_view uri);

// Where a navigation leads, as far as the window is concerned.
enum class Destination {
  App,       // tovra://app/...: stays in the window
  InPage,    // about:, blob:, data: documents that belong to the page that made them
  External,  // http, https, mailto: the user's default browser
  Refused,   // anything else (file:, other hosts on our scheme, unknown schemes)
};
Destination classify(std::string_view uri);

// Installs the navigation and new-window policies on the view.
void installLinkPolicy(WebKitWebView* view);

// Opens uri with the user's default handler; failures are not reported.
void launchDefault(const std::string& uri);

// Lets the app's origin show notifications without asking (notifications.cpp).
void allowNotifications(WebKitWebContext* context);
// Shows the page's notifications through the desktop's notification service; a click brings
// the window forward and reaches the page.
void installNotifications(WebKitWebView* view, GtkWindow* window);

// The document-start script (see user_script.cpp).
extern const char kUserScript[];

}  // namespace tovra::host::gtk
