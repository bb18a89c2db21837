// The hand-over of sound blocks between the two threads.
#include "block_queue.h"

#include <utility>

namespace krel::media {

// All blocks start empty, and each ring has room for every block, so no Push overflows; reserving
// samples lets filling allocate nothing.
BlockQueue::BlockQueue(std::size_t blocks, std::size_t samples) : blocks_(blocks), empty_(blocks), full_(blocks) {
  for (SoundBlock& block : blocks_) {
    block.samples.reserve(samples);
    empty_.Push(&block);
  }
}

SoundBlock* BlockQueue::TakeEmpty() {
  std::unique_lock lock(mutex_);
  // Cancel wins even with free blocks waiting, so the decoder stops at once.
  changed_.wait(lock, [this] { return cancelled_ || !empty_.empty(); });
  if (cancelled_) return nullptr;
  return empty_.Pop();
}

void BlockQueue::PutFull(SoundBlock* block) {
  {
    std::lock_guard lock(mutex_);
    full_.Push(block);
  }
  // Notifying after the lock is released lets the woken side take the lock without waiting.
  changed_.notify_all();
}

void BlockQueue::Finish(std::exception_ptr failure) noexcept {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    failure_ = std::move(failure);
  }
  changed_.notify_all();
}

SoundBlock* BlockQueue::TakeFull() {
  std::unique_lock lock(mutex_);
  // Filled blocks are handed out before the end, so a failure is rethrown only after every block
  // before it.
  changed_.wait(lock, [this] { return finished_ || !full_.empty(); });
  if (!full_.empty()) {
    return full_.Pop();
  }
  // failure_ stays set, so every later call after the end rethrows it again.
  if (failure_) std::rethrow_exception(failure_);
  return nullptr;
}

void BlockQueue::PutEmpty(SoundBlock* block) {
  {
    std::lock_guard lock(mutex_);
    empty_.Push(block);
  }
  changed_.notify_all();
}

void BlockQueue::Cancel() noexcept {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

}  // namespace krel::media
