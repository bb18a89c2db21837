// Line lists and their saving.
#include "krel/line_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "krel/failures.h"

namespace krel {
namespace {

// The buffer of a list that spills: big enough that one write moves many
// lines, small enough to stay in the processor's caches while it is reused.
constexpr std::size_t kSpillBuffer = std::size_t{128} << 10;

// One write may store only part of a big text; go on while the system makes progress.
bool WriteAll(sys::Handle file, std::string_view text) {
  while (!text.empty()) {
    const std::size_t put = sys::Write(file, text.data(), text.size());
    if (put == 0) return false;
    text.remove_prefix(put);
  }
  return true;
}

}  // namespace

LineList::LineList(std::string_view scratch_folder) : folder_(scratch_folder), spills_(true) {}

LineList::~LineList() {
  sys::ReleaseMemory(memory_);
  sys::CloseScratch(scratch_);
}

LineList::LineList(LineList&& other) noexcept
    : memory_(std::exchange(other.memory_, {})),
      size_(std::exchange(other.size_, 0)),
      count_(std::exchange(other.count_, 0)),
      folder_(std::move(other.folder_)),
      spills_(std::exchange(other.spills_, false)),
      scratch_(std::exchange(other.scratch_, sys::kNoScratch)),
      spilled_(std::exchange(other.spilled_, 0)) {}

LineList& LineList::operator=(LineList&& other) noexcept {
  if (this != &other) {
    sys::ReleaseMemory(memory_);
    sys::CloseScratch(scratch_);
    memory_ = std::exchange(other.memory_, {});
    size_ = std::exchange(other.size_, 0);
    count_ = std::exchange(other.count_, 0);
    folder_ = std::move(other.folder_);
    spills_ = std::exchange(other.spills_, false);
    scratch_ = std::exchange(other.scratch_, sys::kNoScratch);
    spilled_ = std::exchange(other.spilled_, 0);
  }
  return *this;
}

void LineList::Room(std::size_t bytes) {
  if (memory_.capacity - size_ >= bytes) return;
  if (spills_ && size_ != 0) {
    Spill();
    if (memory_.capacity - size_ >= bytes) return;
  }
  Grow(bytes);
}

// Grows the buffer for bytes more: generously while it holds the whole text,
// since address space is cheap and growing moves no bytes; to the line's
// size only while it spills.
void LineList::Grow(std::size_t bytes) {
  std::size_t need = size_ + bytes;
  std::size_t want = spills_ ? std::max(need, kSpillBuffer)
                             : std::max({need, memory_.capacity * 2, std::size_t{64} << 10});
  try {
    memory_ = sys::GrowMemory(memory_, want);
  } catch (const std::bad_alloc&) {
    if (want == need) throw;
    memory_ = sys::GrowMemory(memory_, need);  // what the text needs, when twice that is not to be had
  }
}

// Moves the buffered text to the end of the scratch file, made on first use.
void LineList::Spill() {
  if (scratch_ == sys::kNoScratch) scratch_ = sys::CreateScratch(folder_);
  if (scratch_ == sys::kNoScratch) {
    spills_ = false;  // no scratch file to be had: everything stays in memory
    return;
  }
  if (!sys::AppendScratch(scratch_, memory_.data, size_)) {
    KeepInMemory();
    return;
  }
  spilled_ += size_;
  size_ = 0;
}

// The scratch file failed (a full disk): its text comes back into memory,
// in front of the buffered text, and the list holds everything there from now on.
void LineList::KeepInMemory() {
  spills_ = false;
  if (spilled_ != 0) {
    std::size_t spilled = static_cast<std::size_t>(spilled_);
    sys::Region whole = sys::ReserveMemory(spilled + size_ + kSpillBuffer);
    if (sys::ReadScratch(scratch_, 0, whole.data, spilled) != spilled) {
      sys::ReleaseMemory(whole);
      throw EWriteError();
    }
    if (size_ != 0) std::memcpy(whole.data + spilled, memory_.data, size_);
    sys::ReleaseMemory(memory_);
    memory_ = whole;
    size_ += spilled;
    spilled_ = 0;
  }
  sys::CloseScratch(scratch_);
  scratch_ = sys::kNoScratch;
}

void LineList::Append(std::string_view line) { Append({line}); }

void LineList::Append(const std::string_view* pieces, std::size_t count) {
  std::size_t total = 2;
  for (std::size_t i = 0; i < count; ++i) total += pieces[i].size();
  Room(total);
  char* out = memory_.data + size_;
  for (std::string_view piece : std::span(pieces, count)) {
    if (!piece.empty()) std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
  }
  *out++ = '\r';
  *out++ = '\n';
  size_ += total;
  ++count_;
}

std::size_t LineList::ReadText(std::uint64_t offset, char* buffer, std::size_t size) const noexcept {
  if (offset < spilled_) {
    const std::uint64_t left = spilled_ - offset;
    return sys::ReadScratch(scratch_, offset, buffer, left < size ? static_cast<std::size_t>(left) : size);
  }
  const std::uint64_t from = offset - spilled_;
  if (from >= size_) return 0;
  const std::size_t got = std::min(size, size_ - static_cast<std::size_t>(from));
  std::memcpy(buffer, memory_.data + from, got);
  return got;
}

bool WriteLineList(const LineList& list, sys::Handle file, std::string_view head) {
  return WriteAll(file, head) &&
         (list.spilled_ == 0 || sys::CopyScratchToSaved(list.scratch_, list.spilled_, file) == list.spilled_) &&
         WriteAll(file, list.Text());
}

void SaveLineList(const LineList& list, const std::string& path, std::string_view head) {
  // The scratch file on the new file's file system becomes the new file
  // itself: only the text still in memory is written.
  bool placed = false;
  sys::Handle file = head.empty() && list.spilled_ != 0
                         ? sys::CreateForSavingFrom(list.scratch_, list.spilled_, path, placed)
                         : sys::CreateForSaving(path);
  const bool stored = placed ? WriteAll(file, list.Text()) : WriteLineList(list, file, head);
  if (!stored) {
    sys::CloseSaved(file);  // the file at path keeps what it held
    throw EWriteError();
  }
  sys::FinishSaving(file);
}

}  // namespace krel
