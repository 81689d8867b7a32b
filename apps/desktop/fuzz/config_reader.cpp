// The configuration file reader: any text decodes without a crash, and what it decodes survives
// a save and a read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tovra::Config cfg;
  tovra::decodeConfig(text, cfg);
  tovra::Config again;
  tovra::decodeConfig(tovra::serialiseConfig(cfg), again);
  if (again != cfg) std::abort();
  return 0;
}
