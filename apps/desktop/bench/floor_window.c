/* The platform's floor for the benchmarks: one GTK window with one WebKitGTK web view, default
 * settings, nothing else. scripts/bench weighs tovra against it in the same run:
 *   tovra-floor-window [--title T]            a one-line static page (cold start, memory); it
 *                                             paints a block of many colours where the cold-start
 *                                             probe looks, so both windows are judged drawn by
 *                                             the same rule
 *   tovra-floor-window [--title T] --url U    the page at U, straight over HTTP (the request
 *                                             path, next to tovra's tovra://app) */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char *page =
    "<!doctype html><title>floor</title><body style=\"margin:0;background:#0a0a0b\">"
    "<div style=\"margin:56px 0 0 8px;width:220px;height:140px;"
    "background:linear-gradient(90deg,#f00,#ff0,#0f0,#0ff,#00f,#f0f)\">floor</div>";

int main(int argc, char **argv) {
  const char *title = "Tovra floor";
  const char *url = NULL;
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--title") == 0) title = argv[i + 1];
    if (strcmp(argv[i], "--url") == 0) url = argv[i + 1];
  }
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  if (url) {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  } else {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "http://floor.invalid/");
  }
  gtk_main();
  return 0;
}
