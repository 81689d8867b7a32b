// Placeholder until the start sequence lands.
#include <cstdio>

int main() {
  std::fputs("tovra: not built yet\n", stderr);
  return 1;
}
