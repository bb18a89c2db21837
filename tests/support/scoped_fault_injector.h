// A fault injector that answers the platform layer's calls while it lives.
#pragma once

#include "krel/platform.h"

namespace krel::test {

// Derive from it and override the calls to fail; it is set when made and
// cleared when it goes, so no test leaves one behind.
class ScopedFaultInjector : public sys::FaultInjector {
 public:
  ScopedFaultInjector() { sys::SetFaultInjector(this); }
  ~ScopedFaultInjector() override { sys::SetFaultInjector(nullptr); }
  ScopedFaultInjector(const ScopedFaultInjector&) = delete;
  ScopedFaultInjector& operator=(const ScopedFaultInjector&) = delete;
};

}  // namespace krel::test
