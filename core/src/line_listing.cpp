// The lines that info lists.
#include "krel/line_listing.h"

#include <algorithm>
#include <vector>

#include "frame_groups.h"
#include "krel/decimal_number.h"
#include "krel/file_info.h"
#include "krel/line_rule.h"
#include "numbered_lines.h"
#include "original_file.h"

namespace krel {
namespace {

struct KindName {
  ListKind kind;
  const char* name;
};
constexpr KindName kKindNames[] = {{ListKind::Malformed, "malformed"},
                                   {ListKind::Overlaps, "overlaps"},
                                   {ListKind::OutOfOrder, "out-of-order"},
                                   {ListKind::Longest, "longest"}};

// The longest lines so far, each with its frames and its first bytes.
class Longest {
 public:
  // Keeps at most kLongestListed lines, longest first. When full, a line no longer than the
  // shortest kept is dropped, so a later tie never displaces an earlier one. With a limit of 3 and
  // 10, 8, 8 kept, a new 8 is dropped, while a 9 evicts the last 8 and goes after the 10.
  void Offer(const ListedLine& line) {
    if (lines_.size() == kLongestListed && line.bytes <= lines_.back().line.bytes) return;
    if (lines_.size() == kLongestListed) lines_.pop_back();
    // The head is copied, one byte past kListedBytes, because line.head views the reader's buffer,
    // which the next read reuses.
    Kept kept{line, std::string(line.head.substr(0, kListedBytes + 1))};
    // After every line of its length or more: equals stay in file order.
    auto at = std::upper_bound(lines_.begin(), lines_.end(), line.bytes,
                               [](std::int64_t bytes, const Kept& k) { return bytes > k.line.bytes; });
    lines_.insert(at, std::move(kept));
  }
  // Runs once, after reading, so every kept line gets the rate as it stood at the end of the file.
  void HandOut(std::optional<Rate> rate, const std::function<void(const ListedLine&)>& take) {
    for (Kept& kept : lines_) {
      // Repoints the view at the copy this Kept owns, which lives as long as lines_.
      kept.line.head = kept.head;
      kept.line.rate = rate;
      take(kept.line);
    }
  }

 private:
  struct Kept {
    ListedLine line;
    std::string head;
  };
  std::vector<Kept> lines_;
};

}  // namespace

// Exact, case-sensitive match against the table; any other text gives nullopt.
std::optional<ListKind> ParseListKind(std::string_view text) noexcept {
  for (const KindName& k : kKindNames)
    if (text == k.name) return k.kind;
  return std::nullopt;
}

const char* ListKindName(ListKind kind) noexcept {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "";
}

// Malformed, overlaps and out-of-order lines reach take as they are read. The longest reach it
// only after the file is closed, in length order.
void ListLines(const std::string& path, std::optional<Rate> rate, ListKind kind,
               const std::function<void(const ListedLine&)>& take) {
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(path);
  reader->LimitLines(kLongestLine);
  detail::NumberedLines lines(*reader, detail::FirstLine::Head);
  LineOrder order;
  Longest longest;
  while (lines.Next()) {
    const std::string_view line = lines.text();
    ListedLine listed;
    listed.number = lines.number();
    if (lines.AtRateLine()) {
      // A rate given by the caller wins over the file's own rate line.
      if (!rate) rate = lines.head().rate_line->rate.rate;
      // No subtitle, and never malformed; but as long as info counts it.
      if (kind == ListKind::Longest)
        longest.Offer({1, std::nullopt, std::nullopt, rate, line, static_cast<std::int64_t>(line.size())});
      continue;
    }
    listed.rate = rate;
    listed.head = line;
    listed.bytes = static_cast<std::int64_t>(line.size());
    // start and end are set only for a valid line whose groups are both closed.
    const bool valid = IsValidLine(line);
    if (valid) {
      const detail::FrameGroups groups = detail::ReadFrameGroups(line);
      if (groups.closed) {
        listed.start = ParseFrameNumber(groups.start);
        listed.end = ParseFrameNumber(groups.end);
      }
    }
    switch (kind) {
      case ListKind::Malformed:
        if (!valid) take(listed);
        break;
      case ListKind::Longest:
        longest.Offer(listed);
        break;
      case ListKind::Overlaps:
      case ListKind::OutOfOrder: {
        // A line with no start is left out of the order, so it can neither overlap nor be out of
        // order.
        if (!listed.start) break;
        const LineOrder::Marks seen =
            order.Next(*listed.start, listed.end ? std::optional<std::int64_t>(*listed.end) : std::nullopt);
        if (kind == ListKind::Overlaps ? seen.overlaps : seen.out_of_order) take(listed);
        break;
      }
    }
  }
  reader->Close();
  longest.HandOut(rate, take);
}

}  // namespace krel
