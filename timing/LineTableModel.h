// The table of a subtitle file's lines: a view onto the document read by the
// core and the timing fixes applied to it, nothing copied per cell. Each cell
// is made when the view asks for it, so a file of millions of lines shows at once.
#pragma once

#include <QAbstractTableModel>
#include <optional>

#include "Encodings.h"
#include "krel/frame_rate.h"

namespace krel {
class SubtitleDocument;
class TimingEdits;
}  // namespace krel

namespace krel::timing {

class LineTableModel : public QAbstractTableModel {
 public:
  enum Column { Number, Start, End, StartTime, EndTime, Duration, Text, Notes, ColumnCount };
  // Set on a cell whose frame the fixes changed, and on a marked line.
  static constexpr int kChangedRole = Qt::UserRole + 1;
  static constexpr int kMarkedRole = Qt::UserRole + 2;

  explicit LineTableModel(QObject* parent = nullptr);

  // Shows the document with its edits (neither owned, both outliving their
  // showing; nullptr for none).
  void Show(const SubtitleDocument* document, const TimingEdits* edits);
  // Tells the view that the edits have changed every line.
  void Refresh();
  // The rate of the times shown: the frame-rate line's when there is one,
  // else the one chosen (nothing: no times).
  void SetChosenRate(std::optional<Rate> rate);
  std::optional<Rate> TimesRate() const;
  void SetEncoding(const QString& encoding);
  QString Encoding() const { return decoder_.Name(); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QString FrameCell(std::int64_t number, bool start) const;
  QString TimeCell(std::int64_t number, int column) const;
  QString TextCell(std::int64_t number) const;
  QString NotesCell(std::int64_t number) const;
  bool Changed(std::int64_t number, int column) const;
  QString Tip(std::int64_t number, int column) const;

  const SubtitleDocument* document_ = nullptr;
  const TimingEdits* edits_ = nullptr;
  std::optional<Rate> chosen_rate_;
  TextDecoder decoder_;
};

}  // namespace krel::timing
