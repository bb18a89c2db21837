// The subtitle files that Krel reads as a timing reference, cue by cue:
// SubRip, WebVTT, ASS/SSA and frame-based. The kind is told from the content,
// never from the name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "krel/frame_rate.h"
#include "krel/line_reader.h"
#include "krel/timeline.h"

namespace krel {

namespace detail {
class CueFormat;
struct CueBuild;
}  // namespace detail

// Told from the first line that is not blank (spaces and tabs only):
// "WEBVTT" at its start; an ASS/SSA section header ([Script Info],
// [V4+ Styles], [V4 Styles] or [Events]); a line that keeps the line rule,
// or a frame-rate line as line 1; a SubRip time line; or a cue number or a
// line with "-->" that a SubRip time line follows, so that a damaged first
// cue is counted as any other. Only lines that start in the first
// kKindBytes tell the kind.
enum class SubtitleKind { FrameBased, SubRip, WebVTT, Ass };

// The bytes of a file that its kind is told from (each line counting one
// byte for its end). A reference that gives its bytes once and holds a byte
// in them that no text holds is refused at once: no film is read from a
// stream.
inline constexpr std::size_t kKindBytes = std::size_t{64} << 10;

// Where a frame-based reference's rate came from: its own frame-rate line
// wins over the rate given.
enum class RateSource { None, FrameRateLine, Given };

// How a file is read: as align's reference, or as the original of convert,
// where every line of a frame-based file keeps the line rule or is damaged
// (blank ones too, as the other commands report them), damaged cues never
// refuse the file, and a refusal names the original.
enum class CueRole { Reference, Original };

// Told of each line that spoils a cue, with the line as it stands: a time
// line that cannot be read, a line where the time was to be, a frame line
// without frames that can be read.
class DamageSink {
 public:
  virtual ~DamageSink() = default;
  virtual void Damaged(std::int64_t line, std::string_view text) = 0;
};

// One cue, its times in ticks of 1 / CueReader::ticks_per_second() seconds.
struct Cue {
  std::int64_t start = 0;
  std::int64_t end = 0;
  // The line where the cue starts: its number or identifier line, else its
  // time line; its Dialogue line; its frame line.
  std::int64_t line = 0;
  // The text lines as they stand in the file, valid until the next cue is
  // read. A format's own breaks inside one line ('|' of a frame line, \N of
  // ASS) are left in it.
  std::span<const std::string_view> text;
  bool text_cut = false;  // the text ran past kMaxCueText and the rest was left out
  // The line of the first text line; those after it follow line by line.
  std::int64_t text_line = 0;
  // The time line goes on after the end time: SubRip's X1:... coordinates,
  // WebVTT's cue settings.
  bool settings = false;
};

// SubRip and WebVTT texts are copied out of the reader, as they span lines;
// more than this (each line counting one byte more) is not kept, so that
// no line is ever held twice whole.
inline constexpr std::size_t kMaxCueText = std::size_t{64} << 10;

struct CueCounts {
  std::int64_t cues = 0;       // handed out
  std::int64_t damaged = 0;    // skipped: their time or frames cannot be read
  std::int64_t backwards = 0;  // handed out, but ending before they start
  std::int64_t texts_cut = 0;  // handed out with text_cut
  std::int64_t first_damaged_line = 0;  // 0 when none is damaged
  std::int64_t lines = 0;      // lines read so far
};

// Reads cues one at a time through one reused text buffer; the file stays
// open until Close() or the destructor. File failures are the exceptions of
// krel/failures.h.
class CueReader {
 public:
  // Opens the path ("-": standard input) and tells the kind. rate serves a
  // frame-based file without a frame-rate line. Lines are read up to
  // kLongestLine bytes: a longer one refuses the file while the kind is told
  // (for an original, ELineTooLong), and later throws ELineTooLong.
  CueReader(const std::string& path, std::optional<Rate> rate, CueRole role = CueRole::Reference,
            DamageSink* damage = nullptr);
  CueReader(std::unique_ptr<LineReader> lines, std::optional<Rate> rate, CueRole role = CueRole::Reference,
            DamageSink* damage = nullptr);
  ~CueReader();
  CueReader(const CueReader&) = delete;
  CueReader& operator=(const CueReader&) = delete;

  // Why the file cannot serve, or empty. Set when it is opened (what it is
  // not, UTF-16, a frame-based file without a rate), and at the end when no
  // cue could be read or more than half of the cues are damaged; the reason
  // then names the first damaged line.
  const std::string& refusal() const noexcept { return refusal_; }

  // Valid unless refused when opened.
  SubtitleKind kind() const noexcept { return kind_; }
  // The kind was told from the first bytes, though the file may be refused
  // all the same: a frame-based one without a rate that can be used.
  bool kind_told() const noexcept { return kind_told_; }
  // 1000 for SubRip and WebVTT, 100 for ASS/SSA, the rate's numerator for a
  // frame-based file, whose ticks are frame * denominator.
  std::int64_t ticks_per_second() const noexcept;
  std::optional<Rate> rate() const noexcept { return rate_; }
  RateSource rate_source() const noexcept { return rate_source_; }
  // The file began with a UTF-8 mark.
  bool utf8_mark() const noexcept { return utf8_mark_; }
  // The file gives its bytes once (standard input, a pipe, a FIFO, a
  // device): it is never to be opened again by its name.
  bool stream() const noexcept { return stream_; }

  // The next cue, valid until the next call; nullptr at the end, or when refused.
  const Cue* Next();
  const CueCounts& counts() const noexcept;

  void Close() { lines_->Close(); }

 private:
  CueReader(std::unique_ptr<LineReader> lines, std::optional<Rate> rate, CueRole role, DamageSink* damage,
            const std::string& path);
  void TellKind(std::optional<Rate> rate, const std::string& path);
  void TellKindFromLines(std::optional<Rate> rate, std::string_view file);
  void FindSubRipTime(std::int64_t first, bool numbered, std::uint64_t offset, std::string_view file);
  void RefuseKind(std::string reason);
  void Hold(std::int64_t number, std::string_view line);
  void Judge();
  const Cue* HandOut();
  void ReportLeadingBlanks();

  std::unique_ptr<LineReader> lines_;
  std::unique_ptr<detail::CueFormat> format_;
  std::unique_ptr<detail::CueBuild> build_;
  SubtitleKind kind_ = SubtitleKind::FrameBased;
  bool kind_told_ = false;
  std::optional<Rate> rate_;
  RateSource rate_source_ = RateSource::None;
  std::string refusal_;
  // Lines read while telling the kind, to be read again by the format:
  // their bytes in held_, at most those of kKindBytes and one line more.
  struct Replayed {
    std::int64_t number;
    std::size_t at, size;
  };
  std::vector<Replayed> replay_;
  std::size_t replayed_ = 0;
  std::string held_;
  bool stream_ = false;
  std::int64_t lone_cr_line_ = 0;  // the line of the first CR that no LF follows in the first bytes
  bool finished_ = false;
  CueRole role_;
  bool utf8_mark_ = false;
  // An original's blank lines before the first other one, each followed by
  // '\n': damaged if the file turns out frame-based.
  std::string leading_blanks_;
};

// A reference for the aligner holds at most this many cues: about 700 times
// a two-hour film's.
inline constexpr std::int64_t kMaxReferenceCues = 1000000;

struct ReferenceTimeline {
  SubtitleKind kind = SubtitleKind::FrameBased;
  Timeline timeline;  // every cue handed out, backwards ones included
  std::optional<Rate> rate;  // frame-based: the rate its frames were read at
  RateSource rate_source = RateSource::None;
  CueCounts counts;
  std::optional<std::string> refusal;  // set: the timeline is not to be used
};

// Reads the whole reference. Throws the file failures.
ReferenceTimeline ReadReference(const std::string& path, std::optional<Rate> reference_fps);
ReferenceTimeline ReadReference(CueReader& cues);

}  // namespace krel
