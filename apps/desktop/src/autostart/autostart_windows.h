// The Run key in the Windows registry (HKEY_CURRENT_USER). Built only on Windows.
#pragma once

#ifdef _WIN32

#include <expected>
#include <memory>
#include <string>

#include "autostart/registry.h"

namespace tovra::runkey {

std::shared_ptr<RunKeyRegistry> windowsRunKeyRegistry();
// GetModuleFileNameW, made absolute, as UTF-8.
std::expected<std::string, std::string> windowsExecutablePath();

}  // namespace tovra::runkey

#endif
