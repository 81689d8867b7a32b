// Content types of the files the static file service sends.
#pragma once

#include <string>
#include <string_view>

namespace tovra::bundle {

// By the name's extension; when the extension is unknown, by a look at the first bytes.
std::string contentType(std::string_view name, std::string_view bytes);

}  // namespace tovra::bundle
