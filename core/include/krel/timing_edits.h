// The timing fixes applied to a document in memory, one step at a time: the
// frames every line has after them, the frame-rate line, and the overlaps,
// as SaveRetimed will write them. Steps count lines as the original does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "krel/aligner.h"
#include "krel/file_info.h"
#include "krel/retime.h"
#include "krel/subtitle_document.h"
#include "krel/tidy.h"
#include "krel/timing_steps.h"

namespace krel {

class TimingEdits {
 public:
  // The document must outlive the edits.
  explicit TimingEdits(const SubtitleDocument& document);

  struct Applied {
    std::string refusal;  // empty when applied
    RetimeCounts counts;
    std::int64_t changed = 0;  // lines whose frames or rate changed
  };
  // Applies the step to the lines as they stand now; refused with the
  // commands' reasons, and then nothing changes.
  Applied Apply(TimingStep step);
  // Drops the last step applied; the lines are then as the steps before left them.
  void Undo();
  const std::vector<TimingStep>& Steps() const noexcept { return steps_; }

  LineFrames Frames(std::int64_t number) const noexcept {
    return SubtitleDocument::Unpack(frames_[static_cast<std::size_t>(number - 1)]);
  }
  // The frame-rate line's rate as it now stands, and its value.
  const std::optional<std::string>& RateText() const noexcept { return rate_text_; }
  std::optional<Rate> RateLineRate() const noexcept { return rate_ ? rate_->rate : std::nullopt; }
  // The same as it stands, with why it cannot be used when it cannot.
  const std::optional<RateReading>& RateLineReading() const noexcept { return rate_; }
  LineOrder::Marks Marks(std::int64_t number) const noexcept;
  std::int64_t Overlaps() const noexcept { return overlaps_; }
  std::int64_t OutOfOrder() const noexcept { return out_of_order_; }

  // The subtitle lines the aligner can place, with their frames as they stand.
  std::vector<AlignLine> AlignableLines() const;
  // The sync step through two anchors on the lines as they stand, with the
  // refusals of sync.
  SyncPlan PlanSync(Anchor first, Anchor second, const Selection& selection) const;

  // The step of tidy on the lines as they stand: the ends the rules move
  // among the selected lines, each against the next subtitle line's start
  // (selected or not), as krel-cli tidy moves them; refused when the rules
  // cannot be used or move no end.
  struct TidyPlan {
    std::optional<TimingStep> step;
    std::string refusal;
    TidyCounts counts;  // of the selected lines
  };
  TidyPlan PlanTidy(const TidyRules& rules, const Selection& selection) const;

  // What a save of the steps checks of the original: the file it was read as.
  SaveChecks Checks() const;

 private:
  void Replay();
  void TakeRateLine(const StepRunner& runner);
  void Mark();

  const SubtitleDocument& document_;
  std::vector<TimingStep> steps_;
  std::vector<SubtitleDocument::PackedFrames> frames_;
  std::vector<std::uint8_t> marks_;
  std::optional<std::string> rate_text_;
  std::optional<RateReading> rate_;
  std::int64_t overlaps_ = 0, out_of_order_ = 0;
};

}  // namespace krel
