// The window host: the platform component that opens the one native window with its web view and
// sends every request of the web view to the shell's request entry.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "http/http.h"

namespace tovra::host {

// Opaque handle the host passes to the start-up hook; null until then.
struct Context;

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Options {
  std::string title;
  std::string appId;    // the desktop entry's and the icon's name, e.g. "app.tovra.Tovra"
  std::string wmClass;  // the window's class, as the entry's StartupWMClass names it
  std::string iconSVG;  // drawn when the icon theme has no icon named appId (not installed)
  int width = 0;
  int height = 0;
  Colour background;
  http::Handler handler;                    // every request of the web view
  std::function<void(Context*)> onStartup;  // called once when the window is up
};

// Opens the window and returns when it is closed; an error when it could not be run.
std::expected<void, std::string> run(const Options& options);

void setTitle(Context* ctx, const std::string& title);

// Opens url in the user's default browser.
void openURL(Context* ctx, const std::string& url);

}  // namespace tovra::host
