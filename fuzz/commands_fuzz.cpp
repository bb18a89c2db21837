// CheckIntegrity and Generate on files in a fresh folder of the backend the
// target is linked with (on disk, or in memory for speed): every line
// read is shifted into the new file or named in the report, in order; the
// messages are exact; and the original file stays byte for byte as it was,
// with locks or without them (the in-memory files are not asked about locks).
// The input is a flags byte, a 4-byte offset, then the original file.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/platform.h"
#include "models/reference_commands.h"
#include "backend_folder.h"
#include "outcome_text.h"
#include "support/files.h"
#include "support/require.h"

namespace {

using krel::fuzz::Escaped;
using Files = std::map<std::string, std::string>;

constexpr std::string_view kStale = "Line 9: an earlier run\r\n";

// The flags pick names that make the paths meet.
enum Flags : std::uint8_t {
  kOriginalIsReport = 1,  // the original is "krel_err.txt" beside the new file
  kNewIsReport = 2,       // the new file is "krel_err.txt"
  kStaleReport = 4,       // an earlier run left a report
  kNoLocks = 8,           // lock requests fail as on a file system without locks
};

// Answers every lock request as a file system without locks does: the saves
// go on unlocked, and the outcomes must not change.
class NoLocks : public krel::sys::FaultInjector {
 public:
  int OnLock(krel::sys::Handle) override { return ENOLCK; }
};

struct Case {
  std::string_view content;
  std::int32_t offset;
  bool original_is_report, new_is_report, stale;
  std::string original_name, new_name;
  std::int64_t errors;
};

void Prepare(const krel::test::BackendFolder& folder, const Case& c) {
  folder.Clear();
  folder.Write(c.original_name, c.content);
  if (c.stale) folder.Write(krel::kErrorReportName, kStale);
}

std::string Names(const Files& files) {
  std::string names;
  for (const auto& [name, bytes] : files) names += " " + name;
  return names;
}

// The folder holds exactly the named files, and the original is unchanged.
void RequireFiles(const Files& files, const std::set<std::string>& names, const Case& c, const char* command) {
  std::set<std::string> present;
  for (const auto& [name, bytes] : files) present.insert(name);
  KREL_REQUIRE(present == names, std::string(command) + " left the files" + Names(files));
  KREL_REQUIRE(files.at(c.original_name) == c.content, std::string(command) + " changed the original");
}

void RequireAccounted(const Case& c, std::optional<std::string_view> new_file,
                      std::optional<std::string_view> report, const char* command) {
  std::string problem = krel::model::FirstUnaccountedLine(c.content, new_file, report, c.offset);
  KREL_REQUIRE(problem.empty(), std::string(command) + ": " + problem + "\n  new file: " +
                                    Escaped(new_file.value_or("")) + "\n  report: " + Escaped(report.value_or("")));
}

void RequireMessage(const std::string& got, const std::string& want, const char* command) {
  KREL_REQUIRE(got == want, std::string(command) + "\n  expected: " + Escaped(want) + "\n  got:      " + Escaped(got));
}

void CheckIntegrityCase(const krel::test::BackendFolder& folder, const Case& c) {
  Prepare(folder, c);
  const std::string report_path = folder.Path(krel::kErrorReportName);
  const std::string got = krel::test::OutcomeText(
      [&] { return krel::CheckIntegrity(folder.Path(c.original_name), folder.Path(c.new_name)); });

  std::set<std::string> names{c.original_name};
  if (c.stale || (c.errors > 0 && !c.original_is_report)) names.insert(std::string(krel::kErrorReportName));
  const Files files = folder.Files();
  RequireFiles(files, names, c, "CheckIntegrity");

  if (c.errors > 0 && c.original_is_report) {
    RequireMessage(got, "failure: Cannot create file " + report_path, "CheckIntegrity");
  } else {
    RequireMessage(got, krel::model::ReferenceCheckMessage(c.errors, report_path, c.original_name), "CheckIntegrity");
    if (c.errors > 0)
      RequireAccounted(c, std::nullopt, files.at(std::string(krel::kErrorReportName)), "CheckIntegrity");
    else if (c.stale)
      KREL_REQUIRE(files.at(std::string(krel::kErrorReportName)) == kStale, "CheckIntegrity touched an old report");
  }
}

void GenerateCase(const krel::test::BackendFolder& folder, const Case& c) {
  Prepare(folder, c);
  const std::string report_path = folder.Path(krel::kErrorReportName);
  const std::string new_path = folder.Path(c.new_name);
  const std::string got = krel::test::OutcomeText(
      [&] { return krel::Generate(folder.Path(c.original_name), new_path, c.offset); });

  const bool same_file = c.original_is_report && c.new_is_report;
  const bool saves = c.offset != 0 && !same_file;
  std::set<std::string> names{c.original_name};
  if (c.stale) names.insert(std::string(krel::kErrorReportName));
  if (saves) names.insert(c.new_name);
  if (saves && c.errors > 0 && !c.original_is_report) names.insert(std::string(krel::kErrorReportName));
  const Files files = folder.Files();
  RequireFiles(files, names, c, "Generate");

  if (c.offset == 0) return RequireMessage(got, "refused", "Generate");
  if (same_file) return RequireMessage(got, "failure: Cannot create file " + new_path, "Generate");
  const std::string& new_file = files.at(c.new_name);
  if (c.errors == 0) {
    RequireMessage(got, krel::model::ReferenceGenerateMessage(new_path, 0, report_path), "Generate");
    RequireAccounted(c, new_file, std::nullopt, "Generate");
    if (c.stale && !c.new_is_report)
      KREL_REQUIRE(files.at(std::string(krel::kErrorReportName)) == kStale, "Generate touched an old report");
  } else if (c.original_is_report) {
    // The new file is written; the report cannot be made over the open original.
    RequireMessage(got, "failure: Cannot create file " + report_path, "Generate");
    RequireAccounted(c, new_file, std::nullopt, "Generate");
  } else {
    RequireMessage(got, krel::model::ReferenceGenerateMessage(new_path, c.errors, report_path), "Generate");
    const std::string& report = files.at(std::string(krel::kErrorReportName));
    if (c.new_is_report)  // the report replaced the new file just written
      RequireAccounted(c, std::nullopt, report, "Generate");
    else
      RequireAccounted(c, new_file, report, "Generate");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krel::test::BackendFolder folder;
  std::uint8_t head[5] = {};
  std::memcpy(head, data, size < 5 ? size : 5);
  std::uint32_t bits = 0;
  std::memcpy(&bits, head + 1, 4);

  Case c;
  c.content = size > 5 ? std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5) : std::string_view();
  c.offset = static_cast<std::int32_t>(bits);
  c.original_is_report = head[0] & kOriginalIsReport;
  c.new_is_report = head[0] & kNewIsReport;
  c.stale = (head[0] & kStaleReport) && !c.original_is_report;
  c.original_name = c.original_is_report ? std::string(krel::kErrorReportName) : "film.sub";
  c.new_name = c.new_is_report ? std::string(krel::kErrorReportName) : "new.sub";
  c.errors = krel::model::ReferenceErrorCount(c.content);

  static NoLocks no_locks;
  krel::sys::SetFaultInjector(head[0] & kNoLocks ? &no_locks : nullptr);
  CheckIntegrityCase(folder, c);
  GenerateCase(folder, c);
  krel::sys::SetFaultInjector(nullptr);
  // Whatever an execution makes is gone at its end: libFuzzer counts more
  // allocations than frees as a possible leak and runs the input again.
  folder.Clear();
  return 0;
}
