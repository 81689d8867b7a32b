// JSON answers: compact, keys in alphabetical order, a line feed at the end, and <, >, & inside
// strings written as \u003c, \u003e, \u0026 so that the text is safe to embed in HTML.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "http/http.h"

namespace tovra::http {

// Serialises v compactly (indent < 0) or with that many spaces per level. Invalid UTF-8 in
// strings becomes U+FFFD instead of failing.
std::string jsonText(const nlohmann::json& v, int indent = -1);

// Writes v as an application/json answer with the given status.
void writeJSON(ResponseWriter& w, const nlohmann::json& v, int status = 200);

}  // namespace tovra::http
