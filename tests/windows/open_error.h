// The system error code with which a line reader's open fails.
#pragma once

#include <string>

#include "krel/failures.h"
#include "krel/line_reader.h"

namespace krel::test {

// 0 when the open succeeds.
inline int OpenErrorCode(const std::string& path) {
  try {
    LineReader reader(path);
    reader.Close();
    return 0;
  } catch (const EInOutError& e) {
    return e.code();
  }
}

}  // namespace krel::test
