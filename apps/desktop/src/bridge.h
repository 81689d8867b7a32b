// The desktop bridge: three reserved paths answered in every content mode.
//
// A call that changes something (a choice of content mode, opening a browser, switching launch at
// login) is acted on only when it comes as a POST carrying "X-Tovra-Bridge: 1", which the web
// client sends on purpose and markup (an image, a link, a form) in shown content cannot send.
// Anything else is answered 403 and changes nothing. Reads stay open to every method.
#pragma once

#include <string_view>

#include "http/http.h"

namespace tovra {

class App;

inline constexpr std::string_view kBridgeHeader = "X-Tovra-Bridge";
inline constexpr std::string_view kBridgeRefused = "bridge calls need POST with X-Tovra-Bridge";

// Whether the request is a deliberate bridge call: POST with X-Tovra-Bridge exactly "1".
bool isBridgeCall(const http::Request& r);

http::Handler openExternal(App& app);   // /~desktop-open
http::Handler configFromSPA(App& app);  // /~desktop-config
http::Handler autostart(App& app);      // /~desktop-autostart

}  // namespace tovra
