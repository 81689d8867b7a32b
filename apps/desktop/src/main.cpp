// tovra: the desktop shell. One window whose web view has every request answered by the App.
// It reads no command line.
#include "bundle/webfs.h"
#include "host/window_host.h"
#include "startup.h"

int main() {
  tovra::HostOps ops;
  ops.setTitle = tovra::host::setTitle;
  ops.openURL = tovra::host::openURL;
  return tovra::startShell(tovra::bundle::embeddedWebFS(), ops,
                           [](const tovra::host::Options& o) { return tovra::host::run(o); });
}
