// What the commands that rewrite the original line by line share: the new
// file and the report, which wait until the whole original is read; the
// UTF-8 mark in front of the first line written; and the one reading loop.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "krel/line_list.h"
#include "krel/line_rule.h"
#include "krel/messages.h"
#include "krel/outcome.h"

namespace krel::detail {

class NewFileText {
 public:
  // Both lists wait in scratch files beside the new file, as Generate's do;
  // a new file for standard output stays in memory, to be written from there.
  explicit NewFileText(const std::string& new_path);

  // What goes in front of the first line written: the original's mark.
  void Lead(std::string_view mark) noexcept { lead_ = mark; }
  // One line of the new file, of at most six pieces.
  void Write(std::initializer_list<std::string_view> pieces);
  // A malformed line, named in the report.
  void Report(std::int64_t number, std::string_view line);

  // Saves the new file, then the report when a line was malformed, and
  // gives the message. Throws EFCreateError or EWriteError.
  Outcome Finish(const std::string& new_path, const RetimeCounts& counts, std::string_view note);

 private:
  LineList output_;
  LineList entries_;
  std::string_view lead_;
};

// Reads every line of source into lines: line 1 first to FirstLine (true
// when it took the line), then each well-formed line to Subtitle and each
// malformed one to Malformed, until Refused(). How many lines were read.
template <class Source, class Lines>
std::int64_t ReadOriginalLines(Source& source, Lines& lines) {
  std::int64_t number = 0;
  while (!source.AtEnd() && !lines.Refused()) {
    std::string_view line = source.ReadLine();
    ++number;
    if (number == 1 && lines.FirstLine(line)) continue;
    if (lines.Refused()) break;
    if (IsValidLine(line))
      lines.Subtitle(number, line);
    else
      lines.Malformed(number, line);
  }
  return number;
}

}  // namespace krel::detail
