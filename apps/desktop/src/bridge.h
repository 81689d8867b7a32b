// The desktop bridge: three reserved paths answered in every content mode.
#pragma once

#include "http/http.h"

namespace tovra {

class App;

http::Handler openExternal(App& app);   // /~desktop-open
http::Handler configFromSPA(App& app);  // /~desktop-config
http::Handler autostart(App& app);      // /~desktop-autostart

}  // namespace tovra
