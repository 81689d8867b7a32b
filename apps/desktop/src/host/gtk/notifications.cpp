// Web notifications of the page shown by the desktop's notification service
// (org.freedesktop.Notifications on the session bus). The app's own origin may show them without
// asking; a click on one brings the window forward and hands the click to the page, which opens
// what the notification is about.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <string>

#include "host/gtk/gtk_host.h"

namespace tovra::host::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAppName = "Tovra";
constexpr const char* kDefaultAction = "default";

// All on the main thread. The service's id of each notification still shown, with the page's
// notification it stands for (one reference held while it is shown).
struct Notifier {
  GDBusConnection* bus = nullptr;
  GtkWindow* window = nullptr;
  std::map<std::uint32_t, WebKitNotification*> shown;
};

Notifier& notifier() {
  static Notifier n;
  return n;
}

void forget(std::uint32_t id) {
  auto& shown = notifier().shown;
  auto it = shown.find(id);
  if (it == shown.end()) return;
  g_object_unref(it->second);
  shown.erase(it);
}

// The page closed its notification (or it went away with the page): close it on the desktop.
void onPageClosed(WebKitNotification* notification, gpointer) {
  auto& n = notifier();
  for (auto& [id, shown] : n.shown) {
    if (shown != notification) continue;
    const std::uint32_t closing = id;
    g_dbus_connection_call(n.bus, kService, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", closing), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, nullptr, nullptr);
    forget(closing);
    return;
  }
}

void onNotifyAnswer(GObject* source, GAsyncResult* result, gpointer data) {
  auto* notification = static_cast<WebKitNotification*>(data);
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!answer) {
    // No notification service: the notification is dropped, as the page expects of a failure.
    g_clear_error(&error);
    g_object_unref(notification);
    return;
  }
  std::uint32_t id = 0;
  g_variant_get(answer, "(u)", &id);
  g_variant_unref(answer);
  notifier().shown[id] = notification;  // keeps the reference taken in onShow
  g_signal_connect(notification, "closed", G_CALLBACK(onPageClosed), nullptr);
}

gboolean onShow(WebKitWebView*, WebKitNotification* notification, gpointer) {
  auto& n = notifier();
  if (!n.bus) return FALSE;  // no session bus: leave it to WebKit
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  // Services may read the body as markup; the page's text is shown as it was written.
  gchar* escaped = g_markup_escape_text(body ? body : "", -1);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("tovra"));
  GVariant* args = g_variant_new("(susssasa{sv}i)", kAppName, 0u, "", title ? title : "", escaped,
                                 &actions, &hints, -1);
  g_free(escaped);
  g_dbus_connection_call(n.bus, kService, kPath, kInterface, "Notify", args, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, onNotifyAnswer,
                         g_object_ref(notification));
  return TRUE;
}

void onServiceSignal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                     GVariant* parameters, gpointer) {
  auto& n = notifier();
  if (g_strcmp0(signal, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    std::uint32_t id = 0;
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    auto it = n.shown.find(id);
    if (it == n.shown.end() || g_strcmp0(action, kDefaultAction) != 0) return;
    if (n.window) gtk_window_present(n.window);
    // The page's click handler runs (and may close the notification, which forgets it).
    WebKitNotification* notification = g_object_ref(it->second);
    webkit_notification_clicked(notification);
    g_object_unref(notification);
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    std::uint32_t id = 0;
    std::uint32_t reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    auto it = n.shown.find(id);
    if (it == n.shown.end()) return;
    g_signal_handlers_disconnect_by_func(it->second, reinterpret_cast<gpointer>(onPageClosed),
                                         nullptr);
    forget(id);
  }
}

gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
  webkit_permission_request_allow(request);
  return TRUE;
}

// The app's origin starts with notifications allowed, so the page reads "granted" at once.
void onInitializePermissions(WebKitWebContext* context, gpointer) {
  const std::string start(kStartURI);
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(start.c_str());
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(origin);
}

}  // namespace

void allowNotifications(WebKitWebContext* context) {
  g_signal_connect(context, "initialize-notification-permissions",
                   G_CALLBACK(onInitializePermissions), nullptr);
}

void installNotifications(WebKitWebView* view, GtkWindow* window) {
  auto& n = notifier();
  n.window = window;
  GError* error = nullptr;
  n.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!n.bus) g_clear_error(&error);
  if (n.bus) {
    g_dbus_connection_signal_subscribe(n.bus, nullptr, kInterface, nullptr, kPath, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, onServiceSignal, nullptr, nullptr);
  }
  g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
  g_signal_connect(view, "show-notification", G_CALLBACK(onShow), nullptr);
  g_signal_connect(window, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer) { notifier().window = nullptr; }), nullptr);
}

}  // namespace tovra::host::gtk
