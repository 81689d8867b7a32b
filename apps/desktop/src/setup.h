// Setup mode: the setup page, and the choice bridge page sent after a choice.
#pragma once

#include "http/http.h"

namespace tovra {

class App;

http::Handler setupPage(App& app);
void serveChoiceBridge(http::ResponseWriter& w, bool offline);

}  // namespace tovra
