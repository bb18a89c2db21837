// How every run that reports malformed lines ends (check, generate and the
// timing commands): the report's place beside the new file, the message
// that names it, then the report itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "krel/failures.h"
#include "krel/integrity.h"
#include "krel/line_list.h"
#include "krel/line_reader.h"
#include "krel/outcome.h"
#include "krel/platform.h"

namespace krel::detail {

// Before the new file is saved: when lines were malformed and the new file
// is the report's place (named krel_err.txt, a link to it, or standard output
// sent there), the report would replace it. The run is refused as a save
// over the original is, and nothing is written.
inline void RefuseNewFileAsReport(const LineList& entries, const std::string& new_path) {
  if (entries.Count() == 0) return;
  const std::string report_path = ErrorReportPath(new_path);
  const bool same = new_path == kStandardStream ? sys::StandardOutputIs(report_path)
                                                : sys::SameFile(new_path, report_path);
  if (same) throw EFCreateError(new_path == kStandardStream ? report_path : new_path);
}

// message(errors, report_path) makes the text; the report path is empty
// when no line was malformed, and then no report is written.
template <class Message>
Outcome TellAndReport(const LineList& entries, const std::string& new_path, Message&& message) {
  const auto errors = static_cast<std::int64_t>(entries.Count());
  const std::string report_path = errors == 0 ? std::string() : ErrorReportPath(new_path);
  std::string text = std::forward<Message>(message)(errors, report_path);
  if (errors != 0) WriteErrorReport(entries, report_path);
  return Outcome::Message(std::move(text));
}

}  // namespace krel::detail
