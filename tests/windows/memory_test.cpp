// The growable memory of the Win32 backend: committed inside its reserved
// span, so growing keeps both the address and the content.
#include <gtest/gtest.h>

#include <cstring>

#include "krel/platform.h"

namespace krel {
namespace {

TEST(WindowsMemory, GrowsInPlaceAndKeepsTheContent) {
  sys::Region region = sys::ReserveMemory(100);
  ASSERT_NE(region.data, nullptr);
  EXPECT_GE(region.capacity, 100u);
  std::memcpy(region.data, "abc", 3);
  char* before = region.data;
  constexpr std::size_t kGrown = std::size_t{48} << 20;
  region = sys::GrowMemory(region, kGrown);
  EXPECT_EQ(region.data, before);
  EXPECT_GE(region.capacity, kGrown);
  EXPECT_EQ(std::memcmp(region.data, "abc", 3), 0);
  region.data[kGrown - 1] = 'z';  // committed to the end
  sys::ReleaseMemory(region);
}

TEST(WindowsMemory, GrowingNothingReservesAndShrinkingIsANoOp) {
  sys::Region region = sys::GrowMemory({}, 10);
  ASSERT_NE(region.data, nullptr);
  region.data[9] = 'x';
  sys::Region same = sys::GrowMemory(region, 5);
  EXPECT_EQ(same.data, region.data);
  EXPECT_EQ(same.capacity, region.capacity);
  sys::ReleaseMemory(same);
  sys::ReleaseMemory({});  // nothing to release
}

}  // namespace
}  // namespace krel
