// The one way a fuzz target reports a property that does not hold: it prints
// what differed and aborts, so libFuzzer keeps the input and a replay fails.
#pragma once

#include <string>

namespace krel::fuzz {

[[noreturn]] void Fail(const char* condition, const char* file, int line, const std::string& what);

}  // namespace krel::fuzz

// what is only built when the condition fails.
#define KREL_REQUIRE(condition, what)                                           \
  do {                                                                          \
    if (!(condition)) ::krel::fuzz::Fail(#condition, __FILE__, __LINE__, what); \
  } while (0)
