// CheckIntegrity and Generate on files in a fresh folder of the backend the
// target is linked with (on disk, or in memory for speed): every line
// read is shifted into the new file or named in the report, in order; the
// messages are exact; and the original file stays byte for byte as it was,
// with locks or without them (the in-memory files are not asked about locks).
// With a flag, shift and sync read the original from standard input too,
// and write standard output, and must do as they do for the file.
// The input is a flags byte, a 4-byte offset, then the original file.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/messages.h"
#include "krel/platform.h"
#include "krel/retime.h"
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
  kStreams = 16,          // shift and sync from standard input, and to standard output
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
  // A report that would replace the new file refuses the run before it writes.
  const bool new_as_report = c.new_is_report && c.errors > 0;
  const bool saves = c.offset != 0 && !same_file && !new_as_report;
  std::set<std::string> names{c.original_name};
  if (c.stale) names.insert(std::string(krel::kErrorReportName));
  if (saves) names.insert(c.new_name);
  if (saves && c.errors > 0 && !c.original_is_report) names.insert(std::string(krel::kErrorReportName));
  const Files files = folder.Files();
  RequireFiles(files, names, c, "Generate");

  if (c.offset == 0) return RequireMessage(got, "refused", "Generate");
  if (same_file || new_as_report) {
    if (c.stale && !same_file)
      KREL_REQUIRE(files.at(std::string(krel::kErrorReportName)) == kStale, "Generate touched an old report");
    return RequireMessage(got, "failure: Cannot create file " + new_path, "Generate");
  }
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
    RequireAccounted(c, new_file, files.at(std::string(krel::kErrorReportName)), "Generate");
  }
}

// A timing command from an original and to a new path.
using Timing = std::function<krel::Outcome(const std::string& original, const std::string& new_path)>;

// The command on standard input gives what it gives on the file: the same
// outcome and the same files. A stream is read once, and sync holds the lines
// before its later anchor for the second reading. To standard output, where
// no report goes with it, it writes the same new file.
void StreamCase(const krel::test::BackendFolder& folder, const Case& c, const Timing& command, const char* name) {
  const std::string original = folder.Path(c.original_name), new_path = folder.Path(c.new_name);
  Prepare(folder, c);
  const std::string want = krel::test::OutcomeText([&] { return command(original, new_path); });
  const Files want_files = folder.Files();

  Prepare(folder, c);
  folder.PutStandardInput(c.content);
  const std::string got = krel::test::OutcomeText([&] { return command(std::string(krel::kStandardStream), new_path); });
  RequireMessage(got, want, name);
  KREL_REQUIRE(folder.Files() == want_files, std::string(name) + " from standard input left the files" + Names(folder.Files()));

  // Only the new file and the original: no report, which would go to the current folder.
  if (want.rfind(new_path + " generated", 0) != 0 || c.errors != 0 || c.stale || c.new_is_report)
    return;
  Prepare(folder, c);
  folder.PutStandardInput(c.content);
  std::string to_output;
  const std::string written = folder.CaptureStandardOutput([&] {
    to_output = krel::test::OutcomeText(
        [&] { return command(std::string(krel::kStandardStream), std::string(krel::kStandardStream)); });
  });
  RequireMessage(to_output, krel::kStandardOutputName + want.substr(new_path.size()), name);
  RequireMessage(written, want_files.at(c.new_name), name);
  KREL_REQUIRE(folder.Files().size() == 1, std::string(name) + " to standard output left the files" + Names(folder.Files()));
}

void StreamCases(const krel::test::BackendFolder& folder, const Case& c) {
  if (c.original_is_report) return;  // standard input is then no file of the folder: the names do not meet
  const auto bits = static_cast<std::uint32_t>(c.offset);
  StreamCase(folder, c, [&](const std::string& o, const std::string& n) {
    return krel::ShiftFrames(o, n, c.offset, {});
  }, "shift");
  // Anchors from the offset's bits: lines 1 to 16, frames in order.
  const krel::Anchor first{1 + std::int64_t{bits & 15}, static_cast<std::int32_t>(bits >> 8 & 0xFFF)};
  const krel::Anchor second{1 + std::int64_t{bits >> 4 & 15}, first.frame + 1 + static_cast<std::int32_t>(bits >> 20)};
  StreamCase(folder, c, [&](const std::string& o, const std::string& n) {
    return krel::SyncFrames(o, n, first, second, {});
  }, "sync");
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
  if (head[0] & kStreams) StreamCases(folder, c);
  krel::sys::SetFaultInjector(nullptr);
  // Whatever an execution makes is gone at its end: libFuzzer counts more
  // allocations than frees as a possible leak and runs the input again.
  folder.Clear();
  return 0;
}
