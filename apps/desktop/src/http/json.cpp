#include "http/json.h"

namespace tovra::http {

std::string jsonText(const nlohmann::json& v, int indent) {
  const std::string raw = v.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  // <, > and & can only occur inside strings in JSON text, so replacing them everywhere is
  // exact. U+2028 and U+2029 are escaped too: they end a line in JavaScript source.
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < raw.size() && raw[i + 1] == '\x80' &&
               (raw[i + 2] == '\xA8' || raw[i + 2] == '\xA9')) {
      out += raw[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void writeJSON(ResponseWriter& w, const nlohmann::json& v, int status) {
  std::string body = jsonText(v);
  body += '\n';
  w.header().set("Content-Type", "application/json");
  w.writeHeader(status);
  w.write(body);
}

}  // namespace tovra::http
