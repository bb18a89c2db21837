// A fixed set of sound blocks handed from the decoding thread to the
// detecting one and back, so that both cores work and nothing is allocated
// per block.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "sound_decoder.h"

namespace krel::media {

class BlockQueue {
 public:
  BlockQueue(std::size_t blocks, std::size_t samples);

  // The decoding side: an empty block to fill (nullptr once the detecting
  // side has stopped), a filled one handed over, and the end with the
  // failure that ended it, if any.
  SoundBlock* TakeEmpty();
  void PutFull(SoundBlock* block);
  void Finish(std::exception_ptr failure) noexcept;

  // The detecting side: the next filled block, or nullptr at the end (after
  // which the decoding side's failure is rethrown), and the block given back.
  SoundBlock* TakeFull();
  void PutEmpty(SoundBlock* block);
  // The detecting side stops early: the decoding side gets no more blocks.
  void Cancel() noexcept;

 private:
  // Block pointers in order, in room for all of them.
  class Ring {
   public:
    explicit Ring(std::size_t room) : slots_(room) {}
    bool empty() const noexcept { return count_ == 0; }
    void Push(SoundBlock* block) noexcept { slots_[(first_ + count_++) % slots_.size()] = block; }
    SoundBlock* Pop() noexcept {
      SoundBlock* block = slots_[first_];
      first_ = (first_ + 1) % slots_.size();
      --count_;
      return block;
    }

   private:
    std::vector<SoundBlock*> slots_;
    std::size_t first_ = 0, count_ = 0;
  };

  std::vector<SoundBlock> blocks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Ring empty_, full_;
  bool finished_ = false, cancelled_ = false;
  std::exception_ptr failure_;
};

}  // namespace krel::media
