/*
 * Picks the run key for the build's platform: a registry key with the Windows executable lookup,
 * or the XDG autostart entry.
 */
#include "autostart/autostart.h"

#ifdef _WIN32
#include "autostart/autostart_windows.h"
#else
#include "autostart/autostart_linux.h"
#endif

namespace tovra {

std::shared_ptr<RunKey> platformRunKey() {
#ifdef _WIN32
  return std::make_shared<runkey::RegistryRunKey>(runkey::windowsRunKeyRegistry(),
                                                  runkey::windowsExecutablePath);
#else
  return std::make_shared<runkey::XdgRunKey>();
#endif
}

}  // namespace tovra
