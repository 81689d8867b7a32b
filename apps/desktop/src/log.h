// The shell's only log: single lines on standard error, each starting with the local date and
// time ("2024/05/01 13:45:07 message").
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tovra {

// "YYYY/MM/DD hh:mm:ss " for the local time t.
std::string logPrefix(std::time_t t);

// Writes one line to standard error in a single write, so lines of concurrent callers never mix.
void logLine(std::string_view message);

}  // namespace tovra
