// Offline mode: the web client's build served from the embedded tree.
#pragma once

#include <memory>

#include "bundle/webfs.h"
#include "http/http.h"

namespace tovra::bundle {

http::Handler spaHandler(std::shared_ptr<const WebFS> fs);

}  // namespace tovra::bundle
