/*
 * Formats a local-time prefix with the platform's reentrant localtime and writes each log line to
 * standard error in one fwrite, flushed at once.
 */
#include "log.h"

#include <cstdio>

namespace tovra {

std::string logPrefix(std::time_t t) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return buf;
}

void logLine(std::string_view message) {
  std::string line = logPrefix(std::time(nullptr));
  line += message;
  // line is never empty here because the prefix is always present, so back() is valid.
  if (line.back() != '\n') line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tovra
