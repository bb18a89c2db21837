// A file held open through another handle, as another program would hold it.
#pragma once

#include <windows.h>

#include <string>

namespace krel::test {

class OtherHandle {
 public:
  // Opens an existing file; check ok() or error() afterwards.
  OtherHandle(const std::string& path, DWORD access, DWORD share)
      : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)),
        error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
  ~OtherHandle() {
    if (ok()) CloseHandle(handle_);
  }
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;

  bool ok() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD error() const noexcept { return error_; }

 private:
  HANDLE handle_;
  DWORD error_;
};

}  // namespace krel::test
