// Failing a fuzz property.
#include "support/require.h"

#include <cstdio>
#include <cstdlib>

namespace krel::fuzz {

void Fail(const char* condition, const char* file, int line, const std::string& what) {
  // Writes file:line, the condition's source text and the message to stderr, then abort ends the
  // process without unwinding.
  std::fprintf(stderr, "%s:%d: %s does not hold\n%s\n", file, line, condition, what.c_str());
  std::abort();
}

}  // namespace krel::fuzz
