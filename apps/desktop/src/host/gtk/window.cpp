// The window host on Linux: one GTK window holding one WebKitGTK web view that loads the app from
// tovra://app/ and sends every request on that scheme to the shell's handler.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/gtk/gtk_host.h"
#include "host/window_host.h"

namespace tovra::host {

// The one window of the process. It outlives run() (workers may still hold it), and its fields
// are read and written on the main thread only; a null window means it has closed.
struct Context {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

namespace gtk {
namespace {

gboolean runFunction(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void deleteFunction(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// The first GPU render node this process can open, or empty when there is none.
std::string renderNode() {
  std::string found;
  GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
  if (!dri) return found;
  while (const char* name = g_dir_read_name(dri)) {
    if (!g_str_has_prefix(name, "renderD")) continue;
    gchar* path = g_build_filename("/dev/dri", name, nullptr);
    if (g_access(path, R_OK | W_OK) == 0 && (found.empty() || found > path)) found = path;
    g_free(path);
  }
  g_dir_close(dri);
  return found;
}

// Whether web content must be drawn by the CPU: no GPU render node can be opened (virtual
// machines without one, containers, Xvfb on a bare server) or Mesa is told to draw in software.
// GL compositing on a software rasteriser costs start-up time and memory and gains nothing.
bool softwareRendering(const std::string& node) {
  const char* forced = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && std::string_view(forced) != "0") return true;
  return node.empty();
}

// The variables this process set for itself (never one the user set): programs it launches get
// the user's environment without them.
std::vector<std::string>& ownVariables() {
  static std::vector<std::string> names;
  return names;
}

void setOwnVariable(const char* name, const std::string& value) {
  if (g_getenv(name)) return;
  g_setenv(name, value.c_str(), FALSE);
  ownVariables().emplace_back(name);
}

// When the window draws in software nothing in this process draws with GL, yet GTK and WebKit
// would each load Mesa's software GL (with its LLVM, about 16 MB and tens of milliseconds before
// the web process starts) just to ask about it. Set before GTK starts, still single-threaded:
// - GDK_GL=disable: GTK picks its X11 visual without probing GLX;
// - WEBKIT_WEB_RENDER_DEVICE_FILE: WebKit opens an EGL display here only to find the render node
//   it hands to its web processes; naming it (or, with none to open, a path that opens nothing)
//   spares that. The web process, which paints, still opens its own display.
void keepGLOut(const std::string& node) {
  setOwnVariable("GDK_GL", "disable");
  setOwnVariable("WEBKIT_WEB_RENDER_DEVICE_FILE", node.empty() ? "/dev/dri/none" : node);
}

// The window's icon: the installed theme's (every size it has), else the app's own SVG drawn once.
void setIcon(GtkWindow* window, const Options& options) {
  if (options.appId.empty()) return;
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), options.appId.c_str())) {
    gtk_window_set_icon_name(window, options.appId.c_str());
    return;
  }
  if (options.iconSVG.empty()) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_set_size(loader, 256, 256);
  const bool drawn =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(options.iconSVG.data()),
                              options.iconSVG.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr);
  if (GdkPixbuf* icon = drawn ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
    gtk_window_set_icon(window, icon);
  }
  g_object_unref(loader);
}

void onScheme(WebKitURISchemeRequest* request, gpointer data) {
  serveSchemeRequest(request, *static_cast<const http::Handler*>(data));
}

std::string userFolder(const char* base) {
  gchar* path = g_build_filename(base, "tovra", "webview", nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

// Storage under the user's data and cache folders, so that localStorage and IndexedDB of
// tovra://app survive restarts.
WebKitWebContext* newWebContext(const http::Handler* handler) {
  const std::string data = userFolder(g_get_user_data_dir());
  const std::string cache = userFolder(g_get_user_cache_dir());
  WebKitWebsiteDataManager* storage = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(storage);
  g_object_unref(storage);

  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), onScheme,
                                         const_cast<http::Handler*>(handler), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  allowNotifications(context);
  return context;
}

WebKitUserContentManager* newUserContent() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(kUserScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  return content;
}

}  // namespace

void onMainThread(std::function<void()> fn) {
  GMainContext* main = g_main_context_default();
  if (g_main_context_is_owner(main)) {
    fn();
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runFunction, new std::function<void()>(std::move(fn)),
                        deleteFunction);
  g_source_attach(source, main);
  g_source_unref(source);
}

void launchDefault(const std::string& uri) {
  GAppLaunchContext* launch = g_app_launch_context_new();
  for (const std::string& name : ownVariables())
    g_app_launch_context_unsetenv(launch, name.c_str());
  GError* err = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), launch, &err)) g_clear_error(&err);
  g_object_unref(launch);
}

}  // namespace gtk

std::expected<void, std::string> run(const Options& options) {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return std::unexpected("the window host runs once per process");
  // Decided before GTK starts, as the settings that follow from it are read at start-up. With a
  // GPU none of them is set and WebKit keeps its default policy (GL compositing).
  const std::string node = gtk::renderNode();
  const bool software = gtk::softwareRendering(node);
  if (software) gtk::keepGLOut(node);
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("could not open display");
  // The class is what the desktop entry's StartupWMClass matches on X11 (set after
  // initialisation, which derives one from the program name). The program name itself stays
  // "tovra", the name assistive technologies list the application under.
  if (!options.wmClass.empty()) gdk_set_program_class(options.wmClass.c_str());

  // The main thread owns the main context for the whole run, so work posted from request
  // threads always waits for the main loop instead of running where it was posted.
  GMainContext* mainContext = g_main_context_default();
  g_main_context_acquire(mainContext);

  static Context ctx;
  static http::Handler handler;
  handler = options.handler;

  WebKitWebContext* webContext = gtk::newWebContext(&handler);
  WebKitUserContentManager* content = gtk::newUserContent();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);

  const GdkRGBA background{options.background.r / 255.0, options.background.g / 255.0,
                           options.background.b / 255.0, options.background.a / 255.0};
  webkit_web_view_set_background_color(view, &background);
  gtk::installLinkPolicy(view);
  if (software) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // The load starts the web process now, while the window is still being built and mapped.
  webkit_web_view_load_uri(view, std::string(gtk::kStartURI).c_str());

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  gtk::setIcon(GTK_WINDOW(window), options);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     ctx.window = nullptr;
                     ctx.view = nullptr;
                     gtk_main_quit();
                   }),
                   nullptr);
  gtk_widget_show_all(window);
#ifdef GDK_WINDOWING_WAYLAND
  // On Wayland the compositor matches the window to its desktop entry by the application id.
  if (GdkWindow* shown = gtk_widget_get_window(window);
      shown && GDK_IS_WAYLAND_WINDOW(shown) && !options.appId.empty()) {
    gdk_wayland_window_set_application_id(shown, options.appId.c_str());
  }
#endif

  ctx.window = GTK_WINDOW(window);
  ctx.view = view;
  gtk::installNotifications(view, GTK_WINDOW(window));
  if (options.onStartup) options.onStartup(&ctx);

  gtk_main();

  // The window is gone: abandon what is still being answered, give the workers a moment.
  gtk::endRequests(std::chrono::seconds(2));
  g_object_unref(webContext);
  g_main_context_release(mainContext);
  return {};
}

void setTitle(Context* ctx, const std::string& title) {
  if (!ctx) return;
  gtk::onMainThread([ctx, title] {
    if (ctx->window) gtk_window_set_title(ctx->window, title.c_str());
  });
}

void openURL(Context*, const std::string& url) {
  gtk::onMainThread([url] { gtk::launchDefault(url); });
}

}  // namespace tovra::host
