// The cells of the lines' table, made from the document and its edits.
#include "LineTableModel.h"

#include <QBrush>
#include <QColor>
#include <QStringList>
#include <algorithm>
#include <limits>

#include "krel/messages.h"
#include "krel/subtitle_document.h"
#include "krel/timing_edits.h"

namespace krel::timing {
namespace {

// The length is passed, so any NUL bytes inside the text are kept.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString NumberText(std::int64_t value) { return QString::number(value); }

// The digits are read as Latin-1, one character per byte, so an unreadable number is shown byte by
// byte.
QString Digits(std::string_view digits) {
  return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

// Light enough that the text stays legible in both palettes' text colour.
const QColor kChangedColour(255, 236, 153);
// The tint for malformed lines; where a cell is both changed and malformed, the changed tint wins.
const QColor kMalformedColour(255, 205, 205);

}  // namespace

LineTableModel::LineTableModel(QObject* parent)
    : QAbstractTableModel(parent), decoder_(QStringLiteral("UTF-8")) {}

// Only the pointers are kept. The cell methods use edits_ whenever document_ is set, so the two
// must be given together. A reset makes views drop every row they cached.
void LineTableModel::Show(const SubtitleDocument* document, const TimingEdits* edits) {
  beginResetModel();
  document_ = document;
  edits_ = edits;
  endResetModel();
}

// With no rows, index(-1, ...) would be invalid, so nothing is signalled.
void LineTableModel::Refresh() {
  if (rowCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

// The headers from StartTime to Duration are signalled again; this assumes those columns are
// contiguous in the enum, as Changed also does.
void LineTableModel::SetChosenRate(std::optional<Rate> rate) {
  chosen_rate_ = rate;
  Refresh();
  emit headerDataChanged(Qt::Horizontal, StartTime, Duration);
}

// The file's frame-rate line wins over the rate chosen in the window; the chosen rate is used only
// when the edits hold no such rate.
std::optional<Rate> LineTableModel::TimesRate() const {
  if (edits_ && edits_->RateLineRate()) return edits_->RateLineRate();
  return chosen_rate_;
}

// Only the display changes: each text cell is decoded again from the same bytes.
void LineTableModel::SetEncoding(const QString& encoding) {
  decoder_ = TextDecoder(encoding);
  Refresh();
}

int LineTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !document_) return 0;
  // A view counts rows in int; a file of more lines shows its first 2^31 - 1.
  return static_cast<int>(std::min<std::int64_t>(document_->Lines(), std::numeric_limits<int>::max()));
}

int LineTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant LineTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !document_) return {};
  const std::int64_t number = index.row() + 1;
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      switch (column) {
        case Number: return NumberText(number);
        case Start: return FrameCell(number, true);
        case End: return FrameCell(number, false);
        case StartTime:
        case EndTime:
        case Duration: return TimeCell(number, column);
        case Text: return TextCell(number);
        case Notes: return NotesCell(number);
        default: return {};
      }
    case Qt::TextAlignmentRole:
      return column == Text || column == Notes ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                               : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      // A changed cell is tinted before the malformed check, so the changed tint wins.
      if (Changed(number, column)) return QBrush(kChangedColour);
      if (document_->Kind(number) == LineKind::Malformed) return QBrush(kMalformedColour);
      return {};
    case Qt::ForegroundRole:
      // The tints above are light in any palette, so the text on them is dark.
      if (Changed(number, column) || document_->Kind(number) == LineKind::Malformed) return QBrush(Qt::black);
      return {};
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: return Tip(number, column);
    case kChangedRole: return Changed(number, column);
    // A line is marked when it has any note, including the frame-rate line's own mark.
    case kMarkedRole: return !NotesCell(number).isEmpty();
    default: return {};
  }
}

QVariant LineTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and roles other than display come from the base class.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case Number: return QStringLiteral("Line");
    case Start: return QStringLiteral("Start");
    case End: return QStringLiteral("End");
    case StartTime: return QStringLiteral("Start time");
    case EndTime: return QStringLiteral("End time");
    case Duration: return QStringLiteral("Duration");
    case Text: return QStringLiteral("Text");
    case Notes: return QStringLiteral("Notes");
    default: return {};
  }
}

QString LineTableModel::FrameCell(std::int64_t number, bool start) const {
  const LineParts parts = document_->Parts(number);
  // A line whose parts did not group into start, end and text shows empty frame cells.
  if (!parts.grouped) return {};
  const LineFrames frames = edits_->Frames(number);
  const std::optional<std::int32_t> frame = start ? frames.start : frames.end;
  // The edited frame when it was read, else the file's digits as written.
  return frame ? NumberText(*frame) : Digits(start ? parts.start : parts.end);  // an unreadable number as it stands
}

QString LineTableModel::TimeCell(std::int64_t number, int column) const {
  const std::optional<Rate> rate = TimesRate();
  // Time cells need a rate and a subtitle line; any other kind of line leaves them empty.
  if (!rate || document_->Kind(number) != LineKind::Subtitle) return {};
  const LineFrames frames = edits_->Frames(number);
  if (column == StartTime) return frames.start ? FromUtf8(FrameTimeText(*frames.start, *rate)) : QString();
  if (column == EndTime) return frames.end ? FromUtf8(FrameTimeText(*frames.end, *rate)) : QString();
  if (!frames.start || !frames.end) return {};
  // The subtraction is done in int64, so end 2147483647 minus start -2147483648 gives 4294967295
  // instead of overflowing int32.
  return FromUtf8(FrameTimeText(std::int64_t{*frames.end} - *frames.start, *rate));
}

QString LineTableModel::TextCell(std::int64_t number) const {
  // The frame-rate line shows the rate text from the edits, so a changed rate shows at once.
  if (document_->Kind(number) == LineKind::FrameRateLine && edits_->RateText())
    return decoder_.Decode(*edits_->RateText());
  return decoder_.Decode(document_->Parts(number).text);
}

QString LineTableModel::NotesCell(std::int64_t number) const {
  QStringList notes;
  switch (document_->Kind(number)) {
    case LineKind::FrameRateLine: notes << QString::fromUtf8(kRateLineMark); break;
    case LineKind::Malformed: notes << FromUtf8(MalformedMark(document_->RuleBreak(number))); break;
    case LineKind::Unclosed: notes << QString::fromUtf8(kUnadjustableMark); break;
    case LineKind::Subtitle: {
      const LineFrames frames = edits_->Frames(number);
      // A subtitle line with either frame unread cannot be adjusted, as with an unclosed line.
      if (!frames.start || !frames.end) notes << QString::fromUtf8(kUnadjustableMark);
      const LineOrder::Marks marks = edits_->Marks(number);
      if (marks.overlaps) notes << QString::fromUtf8(kOverlapMark);
      if (marks.out_of_order) notes << QString::fromUtf8(kOutOfOrderMark);
      break;
    }
  }
  // Notes are joined in the order above, for example an overlap mark, then "; ", then an
  // out-of-order mark.
  return notes.join(QStringLiteral("; "));
}

bool LineTableModel::Changed(std::int64_t number, int column) const {
  // On the frame-rate line only the Text cell can be changed: the edited rate text against the
  // file's.
  if (document_->Kind(number) == LineKind::FrameRateLine)
    return column == Text && edits_->RateText() != document_->RateText();
  // Only the columns from Start to Duration can change, which relies on their order in the enum.
  if (column < Start || column > Duration) return false;
  const LineFrames now = edits_->Frames(number), before = document_->Frames(number);
  switch (column) {
    case Start:
    case StartTime: return now.start != before.start;
    case End:
    case EndTime: return now.end != before.end;
    default: {
      // Duration is compared as a length. Start 10 and end 20 moved to 15 and 25 keep a length of
      // 10, so the Duration cell is not marked although Start and End are.
      const auto length = [](const LineFrames& f) {
        return f.start && f.end ? std::optional<std::int64_t>(std::int64_t{*f.end} - *f.start) : std::nullopt;
      };
      return length(now) != length(before);
    }
  }
}

QString LineTableModel::Tip(std::int64_t number, int column) const {
  // An unchanged cell, or a changed Duration, shows the line's notes as its tip.
  if (!Changed(number, column) || column == Duration) return NotesCell(number);
  // A changed Text cell arises only on the frame-rate line, so its tip gives the file's rate text.
  if (column == Text) return FromUtf8(WasText(*document_->RateText()));
  const LineFrames before = document_->Frames(number);
  // The End and End time columns show the old end frame; Start and Start time show the old start
  // frame.
  const std::optional<std::int32_t> frame = column == End || column == EndTime ? before.end : before.start;
  return frame ? FromUtf8(WasText(std::to_string(*frame))) : QString();
}

}  // namespace krel::timing
