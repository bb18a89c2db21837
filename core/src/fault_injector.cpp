// The test seam of the platform layer.
#include "krel/platform.h"

namespace krel::sys {
namespace {
FaultInjector* current = nullptr;
}

void SetFaultInjector(FaultInjector* injector) noexcept { current = injector; }
FaultInjector* CurrentFaultInjector() noexcept { return current; }

}  // namespace krel::sys
