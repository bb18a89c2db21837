// How every run that reports malformed lines ends (check, generate and the
// timing commands): the report's place beside the new file, the message
// that names it, then the report itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "krel/integrity.h"
#include "krel/line_list.h"
#include "krel/outcome.h"

namespace krel::detail {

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
