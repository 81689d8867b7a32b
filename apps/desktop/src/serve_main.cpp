// Placeholder until the loopback listener lands.
#include <cstdio>

int main() {
  std::fputs("tovra-serve: not built yet\n", stderr);
  return 1;
}
