// A file held open with a whole-file OFD lock by another process, as another
// program that reads or writes it would hold it. POSIX only.
#pragma once

#include <sys/types.h>

#include <string>

namespace krel::test {

class HeldFile {
 public:
  enum class Lock { Read, Write };

  // Returns once a forked child holds the lock; throws when it cannot take it.
  HeldFile(const std::string& path, Lock lock);
  // Lets the child go and waits for it.
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  void Release() noexcept;
  pid_t child_ = -1;
  int release_ = -1;  // the child holds the lock until this pipe closes
};

}  // namespace krel::test
