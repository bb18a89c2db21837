// The identity of open files, on the disk and on the in-memory files alike:
// a file rewritten in place is the same file, another put at its path (the
// first still open, so that nothing can be reused) is not.
#include <gtest/gtest.h>

#include <optional>

#include "backend_folder.h"
#include "krel/file_identity.h"
#include "krel/platform.h"

namespace krel {
namespace {

sys::FileIdentity IdentityOf(sys::Handle file) {
  const std::optional<sys::FileIdentity> identity = sys::IdentifyFile(file);
  EXPECT_TRUE(identity.has_value());
  return identity.value_or(sys::FileIdentity{});
}

TEST(FileIdentity, TellsAFileFromAnotherPutInItsPlace) {
  test::BackendFolder folder;
  const sys::Handle first = sys::OpenForReading(folder.Write("a.sub", "{1}{2}a"));
  const sys::Handle other = sys::OpenForReading(folder.Write("b.sub", "{1}{2}a"));
  const sys::Handle rewritten = sys::OpenForReading(folder.Write("a.sub", "{1}{2}X"));
  folder.Clear();
  const sys::Handle replaced = sys::OpenForReading(folder.Write("a.sub", "{1}{2}a"));

  EXPECT_TRUE(sys::SameFile(IdentityOf(first), IdentityOf(first)));
  EXPECT_TRUE(sys::SameFile(IdentityOf(first), IdentityOf(rewritten)));
  EXPECT_FALSE(sys::SameFile(IdentityOf(first), IdentityOf(other)));
  EXPECT_FALSE(sys::SameFile(IdentityOf(first), IdentityOf(replaced)));
  for (const sys::Handle file : {first, other, rewritten, replaced}) sys::CloseReader(file);
}

}  // namespace
}  // namespace krel
