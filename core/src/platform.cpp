// The platform layer's calls as the core makes them: the fault injector, when
// one is set, is asked here first, once for every backend; then the backend
// does the call (backend.h).
#include "krel/platform.h"

#include "backend.h"
#include "krel/failures.h"

namespace krel::sys {
namespace {
FaultInjector* current = nullptr;
}

void SetFaultInjector(FaultInjector* injector) noexcept { current = injector; }
FaultInjector* CurrentFaultInjector() noexcept { return current; }

Handle OpenForReading(const std::string& path) {
  if (current)
    if (int code = current->OnOpenForReading(path)) throw EInOutError(code);
  return backend::OpenForReading(path);
}

std::size_t Read(Handle file, char* buffer, std::size_t size) {
  if (current)
    if (int code = current->OnRead(file, size)) throw EInOutError(code);
  return backend::Read(file, buffer, size);
}

void CloseReader(Handle file) {
  const int injected = current ? current->OnCloseReader(file) : 0;
  if (injected == 0) return backend::CloseReader(file);
  // The file is released either way; the injected failure is the one told.
  try {
    backend::CloseReader(file);
  } catch (const EInOutError&) {
  }
  throw EInOutError(injected);
}

Handle CreateForSaving(const std::string& path) {
  if (current && !current->OnCreateForSaving(path)) throw EFCreateError(path);
  return backend::CreateForSaving(path);
}

Handle CreateForSavingFrom(Handle scratch, std::uint64_t size, const std::string& path, bool& placed) {
  if (current && !current->OnCreateForSaving(path)) throw EFCreateError(path);
  return backend::CreateForSavingFrom(scratch, size, path, placed);
}

std::size_t Write(Handle file, const char* data, std::size_t size) noexcept {
  if (current) size = current->OnWrite(file, size);
  return size == 0 ? 0 : backend::Write(file, data, size);
}

void FinishSaving(Handle file) {
  const bool allowed = !current || current->OnFinishSaving(file);
  if (current) current->OnCloseSaved(file);
  backend::FinishSaving(file, allowed);
}

void CloseSaved(Handle file) noexcept {
  if (current) current->OnCloseSaved(file);
  backend::CloseSaved(file);
}

Handle CreateScratch(std::string_view folder) noexcept {
  if (current && !current->OnCreateScratch()) return kNoScratch;
  return backend::CreateScratch(folder);
}

bool AppendScratch(Handle scratch, const char* data, std::size_t size) noexcept {
  if (current && current->OnAppendScratch(scratch, size) < size) return false;
  return backend::AppendScratch(scratch, data, size);
}

}  // namespace krel::sys
