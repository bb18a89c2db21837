// Telling a file's kind through the cue reader's first look at it.
#include "krel/file_kind.h"

#include <optional>

#include "krel/failures.h"

namespace krel {

// FrameBased maps to FileKind::FrameBased and any other told subtitle kind to TimedSubtitles,
// while an untold kind means MaybeMedia; the reader's refusal is copied as the reason in every
// case.
FileClass ClassifyFile(const CueReader& cues) {
  FileClass told;
  if (cues.kind_told()) {
    told.kind = cues.kind() == SubtitleKind::FrameBased ? FileKind::FrameBased : FileKind::TimedSubtitles;
    told.subtitles = cues.kind();
  } else {
    told.kind = FileKind::MaybeMedia;
  }
  told.reason = cues.refusal();
  return told;
}

FileClass ClassifyFile(const std::string& path) {
  try {
    const CueReader cues(path, std::nullopt);
    return ClassifyFile(cues);
  } catch (const EFailure& failure) {
    FileClass told;
    told.reason = failure.what();
    told.failure = std::current_exception();
    return told;
  }
}

}  // namespace krel
