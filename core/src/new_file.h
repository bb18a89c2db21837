// What the commands that rewrite the original line by line share: the new
// file and the report, which wait until the whole original is read, and the
// UTF-8 mark in front of the first line written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "krel/frame_rate.h"
#include "krel/line_list.h"
#include "krel/line_reader.h"
#include "krel/messages.h"
#include "krel/outcome.h"

namespace krel::detail {

class NewFileText {
 public:
  // Both lists wait in scratch files beside the new file, as Generate's do,
  // and in the current folder for standard output.
  explicit NewFileText(const std::string& new_path);

  // What goes in front of the first line written: the original's mark.
  void Lead(std::string_view mark) noexcept { lead_ = mark; }
  // One line of the new file, from one to six pieces after the mark, a
  // bound the compiler checks.
  template <class... Pieces>
  void Write(const Pieces&... pieces) {
    static_assert(sizeof...(Pieces) >= 1 && sizeof...(Pieces) <= 6, "a line is written from one to six pieces");
    const std::string_view parts[] = {lead_, std::string_view(pieces)...};
    output_.Append(parts, sizeof...(Pieces) + 1);
    lead_ = {};
  }
  // A subtitle line with new frames, "{start}{end}rest", written in place:
  // the timing commands' usual line, without a copy per piece.
  void WriteFrames(std::int32_t start, std::int32_t end, std::string_view rest);
  // A malformed line, named in the report.
  void Report(std::int64_t number, std::string_view line);

  // Saves head and the new file, then the report when a line was
  // malformed, and gives the message with the notes after the counts.
  // Throws EFCreateError or EWriteError.
  Outcome Finish(const std::string& new_path, const RetimeCounts& counts, std::string_view notes,
                 std::string_view head = {});

 private:
  LineList output_;
  LineList entries_;
  std::string_view lead_;
};

// The rate at which times become frames: the frame-rate line's (stated,
// written as stated_text) when it can be used, else fps. Nothing, with the
// reason in refusal, when neither gives one.
std::optional<Rate> TimeRate(const RateReading* stated, std::string_view stated_text, std::optional<Rate> fps,
                             std::string& refusal);

// After the last line read: the note on a Ctrl-Z that ended the input before
// the file's end, with what it left unread; empty when none did.
std::string InputEndNote(LineReader& reader);

}  // namespace krel::detail
