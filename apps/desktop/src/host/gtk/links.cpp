// Links that leave the app open in the user's default browser, never inside the window.
//
// New-window requests are decided when they are made. A navigation of a frame to another origin
// is decided at once when the user started it (a click, a form); otherwise it may be an embed in
// a frame, which the navigation decision cannot tell from the main frame, so it is let through
// and stopped when its answer arrives for the main frame (or when it fails there).
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "host/gtk/gtk_host.h"
#include "http/text.h"

namespace tovra::host::gtk {
namespace {

std::string lowerScheme(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  return http::toLower(uri.substr(0, colon));
}

std::string requestURI(WebKitURIRequest* request) {
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

bool startedByUser(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return true;
    default:
      return webkit_navigation_action_is_user_gesture(action);
  }
}

// Sends uri to the browser (when it may go there) and keeps it out of the window.
void leave(WebKitPolicyDecision* decision, const std::string& uri) {
  if (classify(uri) == Destination::External) launchDefault(uri);
  webkit_policy_decision_ignore(decision);
}

// WebKit shows a redirect answered on our scheme as it is (an empty page) instead of following
// it, so a page load follows it here: within the app in the window, elsewhere in the browser.
// Gives up after as many hops in a row as browsers allow.
bool followRedirect(WebKitWebView* view, WebKitPolicyDecision* decision, const std::string& uri) {
  static int hops = 0;
  // The response WebKit reports carries no header fields for our scheme; the host kept the
  // Location when it answered.
  const std::string location = takeRedirect(uri);
  if (location.empty() || ++hops > 20) {
    hops = 0;
    return false;
  }
  gchar* resolved =
      g_uri_resolve_relative(uri.c_str(), location.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!resolved) return false;
  const std::string target(resolved);
  g_free(resolved);
  webkit_policy_decision_ignore(decision);
  switch (classify(target)) {
    case Destination::App:
      g_idle_add_once(
          [](gpointer data) {
            auto* load = static_cast<std::pair<WebKitWebView*, std::string>*>(data);
            webkit_web_view_load_uri(load->first, load->second.c_str());
            g_object_unref(load->first);
            delete load;
          },
          new std::pair<WebKitWebView*, std::string>(WEBKIT_WEB_VIEW(g_object_ref(view)), target));
      break;
    case Destination::External:
      launchDefault(target);
      break;
    default:
      break;
  }
  return true;
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string uri = requestURI(webkit_navigation_action_get_request(action));
      // The app has one window: its own pages asked for in a new one open in it.
      if (classify(uri) == Destination::App) {
        webkit_policy_decision_ignore(decision);
        webkit_web_view_load_uri(view, uri.c_str());
        return TRUE;
      }
      leave(decision, uri);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string uri = requestURI(webkit_navigation_action_get_request(action));
      switch (classify(uri)) {
        case Destination::App:
        case Destination::InPage:
          return FALSE;
        case Destination::Refused:
          webkit_policy_decision_ignore(decision);
          return TRUE;
        case Destination::External:
          if (!startedByUser(action)) return FALSE;
          leave(decision, uri);
          return TRUE;
      }
      return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const std::string uri = requestURI(webkit_response_policy_decision_get_request(response));
      if (classify(uri) == Destination::External) {
        leave(decision, uri);
        return TRUE;
      }
      return followRedirect(view, decision, uri) ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

// A main-frame load of another origin that failed before its answer (no network, refused):
// the browser gets it, and the app stays on screen instead of an error page.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  if (!uri || classify(uri) != Destination::External) return FALSE;
  // Stopped by a decision above (already sent to the browser) or by the page itself.
  if (error && (error->domain == WEBKIT_POLICY_ERROR ||
                g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))) {
    return FALSE;
  }
  launchDefault(uri);
  return TRUE;
}

// WebKit asks for a new view only when the new-window decision let it through; keep it closed.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  const std::string uri = requestURI(webkit_navigation_action_get_request(action));
  if (classify(uri) == Destination::External) launchDefault(uri);
  return nullptr;
}

}  // namespace

Destination classify(std::string_view uri) {
  const std::string scheme = lowerScheme(uri);
  if (scheme == kScheme) {
    auto split = splitSchemeURI(uri);
    return split && split->host == kHost ? Destination::App : Destination::Refused;
  }
  if (scheme == "about" || scheme == "blob" || scheme == "data") return Destination::InPage;
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return Destination::External;
  return Destination::Refused;
}

void installLinkPolicy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
}

}  // namespace tovra::host::gtk
